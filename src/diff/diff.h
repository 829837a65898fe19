// The records one diff comparison works on, and the operations the stages
// of a run offer each other. Settings are in settings.h.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>

#include "lib/system.h"
#include "src/diff/settings.h"

// Markers in input_file::desc besides open descriptors (0 or more).
enum {
  FD_ABSENT = -1,      // nothing on this side; reads as an empty file
  FD_NOT_OPENED = -2,  // status known, not opened yet
  // -3 - e: the status could not be obtained; e is the error number
};

// One side of a comparison. Line index 0 is the first line after the common
// prefix; negative indices hold retained prefix lines.
struct input_file {
  int desc;                  // descriptor or marker
  char const *name;          // name used in messages
  struct stat stat;          // status; for stdin, size is the unread rest
  char *buffer;              // the whole file, 8-byte aligned
  size_t buffer_size;        // allocated size; >= byte_count + 9 once read
  size_t byte_count;         // data bytes in buffer
  bool at_eof;               // a read came back short
  bool missing_newline;      // the last line had no newline; one was appended
  char const *prefix_end;    // first byte after the common prefix
  lin prefix_lines;          // prefix lines not compared
  char const *suffix_begin;  // first byte of the common suffix not compared
  char const **line_starts;  // start of line i; entry i+1 ends line i
  lin line_starts_base;      // lowest valid index (0 or negative)
  lin middle_lines;          // lines hashed and compared
  lin valid_lines;           // entries from 0 that begin a line
  lin line_capacity;         // allocated entries from index 0
  lin *line_class;           // class of each middle line
  lin class_count;           // classes plus one; equal on both sides
  lin *kept_class;           // classes of the lines kept for the search
  lin *kept_index;           // their middle-line indices
  lin kept_count;            // how many were kept
  char *change_flags;        // per middle line: deleted (side 0) / inserted (side 1)
};

// One pair of names being compared; the local record of compare_files.
struct file_pair {
  input_file side[2];
  file_pair const *parent;  // the enclosing directory pair; null at top level
};

// One element of the edit script.
struct change_record {
  change_record *link;  // next element
  lin inserted;         // lines of side 1 inserted here
  lin deleted;          // lines of side 0 deleted here
  lin line0;            // first line deleted from side 0 (or insertion point)
  lin line1;            // first line inserted from side 1 (or position)
  bool ignore;          // set by the context printers: made only of ignorable lines
};

// Hunk kinds returned by analyze_hunk.
enum { HUNK_DELETES = 1, HUNK_INSERTS = 2 };

// ---- options.cc: the command line
// Parses the options into the settings; returns the index of the first
// operand. Ends the run on usage errors, --help and --version.
int parse_options(int argc, char **argv);

// ---- derive.cc: derived settings and the operands
void derive_settings(int argc, char **argv, int first_operand);
// Compares the operands as the command line asks; returns the run's status.
int compare_operands(int argc, char **argv, int first_operand);
void set_mtime_to_now(struct stat *st);
char *option_list(char **words, int count);

// ---- pairing.cc: operand pairing and classification
int compare_files(file_pair const *parent, char const *name0, char const *name1);
char *file_name_concat(char const *dir, char const *name);
char const *file_type(struct stat const *st);
char *xreadlink(char const *name);

// ---- dirs.cc: directory comparison
typedef int (*pair_handler)(file_pair const *, char const *, char const *);
int diff_dirs(file_pair const *pair, pair_handler handler);
char *find_dir_file_pathname(char const *dir, char const *name);

// ---- input.cc: reading and binary detection
void file_block_read(input_file *file, size_t size);
bool sip(input_file *file, bool skip_test);
void slurp(input_file *file);
bool read_files(input_file sides[2], bool pretend_binary);

// ---- lines.cc: prefix and suffix, line splitting, equivalence classes
// The line half of read_files: tables and classes for both sides.
void read_lines(input_file sides[2]);
void prepare_text(input_file *file);
void find_identical_ends(input_file sides[2]);
lin guess_lines(lin lines, size_t bytes, size_t size);
bool lines_differ(char const *a, char const *b);

// ---- engine.cc: the difference engine
struct search_context {
  lin const *old_seq;  // kept_class of side 0
  lin const *new_seq;  // kept_class of side 1
  lin *forward_reach;  // indexed by diagonal
  lin *backward_reach;
  lin *table;          // the allocation both point into
  bool use_heuristic;  // speed_large_files
  lin cost_limit;
  lin const *old_index;  // kept_index of side 0: where a changed kept line is
  lin const *new_index;  // kept_index of side 1
  char *old_flags;       // change_flags of side 0
  char *new_flags;       // change_flags of side 1
};
void discard_confusing_lines(input_file sides[2]);
void init_search_context(search_context *ctx, input_file sides[2]);
void free_search_context(search_context *ctx);
void compareseq(lin xoff, lin xlim, lin yoff, lin ylim, bool find_minimal, search_context *ctx);
void shift_boundaries(input_file sides[2]);
change_record *build_script(input_file sides[2]);
change_record *build_reverse_script(input_file sides[2]);

// ---- compare.cc: the two-file run
int diff_2_files(file_pair *pair);
// The engine over a pair whose line tables are built: allocates the change
// flags (one block, returned in *FLAG_BLOCK for the caller to free), searches,
// slides, and returns the script, last change first when REVERSE.
change_record *run_engine(input_file sides[2], bool reverse, char **flag_block);
int briefly_report(int changes, input_file const sides[2]);

// ---- output.cc: the output channel, line printing, hunks
extern FILE *outfile;
extern char const change_letter[4];
// Gives standard output a large buffer when it is not a terminal; called
// before the first notice or pair is printed. Safe to call again.
void prepare_stdout(void);
void setup_output(char const *name0, char const *name1, bool recursive_pair);
void begin_output(input_file const sides[2]);
void finish_output(void);
void print_1_line(char const *line_flag, char const *const *line);
void output_1_line(char const *base, char const *limit, char const *flag_format,
                   char const *line_flag);
int c_escape_char(unsigned char c);
char const *c_escape(char const *text);
lin translate_line_number(input_file const *file, lin i);
void translate_range(input_file const *file, lin a, lin b, lin *aptr, lin *bptr);
void print_number_range(char sepchar, input_file const *file, lin a, lin b);
int analyze_hunk(input_file const sides[2], change_record *hunk, lin *first0, lin *last0,
                 lin *first1, lin *last1);
change_record *find_change(change_record *start);
change_record *find_reverse_change(change_record *start);
// Prints one hunk of the pair; the hunk's last change ends the list.
typedef void (*hunk_printer)(input_file const sides[2], change_record *hunk);
void print_script(input_file const sides[2], change_record *script,
                  change_record *(*hunkfun)(change_record *), hunk_printer printfun);
void debug_script(change_record *script);

// ---- messages.cc: pair-level notices and fatal errors
void message(char const *format, char const *arg1, char const *arg2);
void message5(char const *format, char const *arg1, char const *arg2, char const *arg3,
              char const *arg4);
void print_message_queue(void);
void perror_with_name(char const *name);
[[noreturn]] void pfatal_with_name(char const *name);
[[noreturn]] void fatal(char const *message_text);
char *concat(char const *a, char const *b, char const *c);
void *zalloc(size_t size);

// ---- format_normal.cc: normal, ed, forward ed and RCS
void print_normal_script(input_file const sides[2], change_record *script);
void print_ed_script(input_file const sides[2], change_record *script);
void print_forward_ed_script(input_file const sides[2], change_record *script);
void print_rcs_script(input_file const sides[2], change_record *script);

// ---- format_context.cc: context and unified
void print_context_script(input_file const sides[2], change_record *script, bool unified);
void print_context_header(input_file const sides[2], char const *const names[2], bool unified);
// Where the last function-line search began, and the line it last found
// (INT64_MAX: none yet); both reset for each pair.
extern lin find_function_last_search;
extern lin find_function_last_match;
void mark_ignorable(input_file const sides[2], change_record *script);
change_record *find_hunk(change_record *start);
char const *find_function(char const *const *linep, lin start);
void print_context_function(FILE *out, char const *function);
void print_context_hunk(input_file const sides[2], change_record *hunk);
void print_unidiff_hunk(input_file const sides[2], change_record *hunk);
void print_context_number_range(input_file const *file, lin a, lin b);
void print_unidiff_number_range(input_file const *file, lin a, lin b);
// ---- format_context_header.cc: the context and unified file header
void print_context_label(char const *mark, input_file const *inf, char const *name,
                         char const *label);
char *expand_nanoseconds(char const *format, long nanoseconds);
void format_file_time(char text[43], struct timespec const *time);

// ---- format_ifdef.cc: group and line formats
void print_ifdef_script(input_file const sides[2], change_record *script);

// ---- format_side.cc: side by side and the merge-assist stream
void print_sidemerge_script(input_file const sides[2], change_record *script);
