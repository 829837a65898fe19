// Stub: to be written.
#include "src/diff/diff.h"

#include <cstdlib>

// Holds the output stream pointer, null at start-up because it has static storage, and the table
// of change letters; each function ends the process through abort() without reading either.
FILE *outfile;
// Picked by index, not searched: 1 gives 'd', 2 gives 'a' and 3 gives 'c'. Index 0 holds a NUL
// instead of a letter, so the order of the entries must stay as it is.
char const change_letter[4] = {0, 'd', 'a', 'c'};
void setup_output(char const *name0, char const *name1, bool recursive_pair) { abort(); }
void begin_output(void) { abort(); }
void finish_output(void) { abort(); }
void print_1_line(char const *line_flag, char const *const *line) { abort(); }
void output_1_line(char const *base, char const *limit, char const *flag_format, char const *line_flag) { abort(); }
int c_escape_char(unsigned char c) { abort(); }
char const *c_escape(char const *text) { abort(); }
lin translate_line_number(input_file const *file, lin i) { abort(); }
void translate_range(input_file const *file, lin a, lin b, lin *aptr, lin *bptr) { abort(); }
void print_number_range(char sepchar, input_file const *file, lin a, lin b) { abort(); }
int analyze_hunk(change_record *hunk, lin *first0, lin *last0, lin *first1, lin *last1) { abort(); }
change_record *find_change(change_record *start) { abort(); }
change_record *find_reverse_change(change_record *start) { abort(); }
void print_script(change_record *script, change_record *(*hunkfun)(change_record *), void (*printfun)(change_record *)) { abort(); }
void debug_script(change_record *script) { abort(); }
