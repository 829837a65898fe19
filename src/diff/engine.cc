// Stub: to be written.
#include "src/diff/diff.h"

#include <cstdlib>

// Each engine entry point ends the process through abort(), so no caller gets control back or sees
// partly filled tables.
void discard_confusing_lines(input_file sides[2]) { abort(); }
void init_search_context(search_context *ctx, input_file sides[2]) { abort(); }
void free_search_context(search_context *ctx) { abort(); }
void compareseq(lin xoff, lin xlim, lin yoff, lin ylim, bool find_minimal, search_context *ctx) { abort(); }
void shift_boundaries(input_file sides[2]) { abort(); }
// Needs no return statement, since abort() does not return.
change_record *build_script(input_file sides[2]) { abort(); }
change_record *build_reverse_script(input_file sides[2]) { abort(); }
