// trimerge's records and the stages that pass them on: diff's normal output
// is parsed into two_way_blocks, two such lists are merged into
// three_way_blocks, and the blocks are printed in one of three outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "lib/system.h"

// Line numbers above this in diff's output are refused, so that the block
// arithmetic (sums and differences of a few line numbers) cannot overflow.
constexpr lin LIN_LIMIT = INT64_MAX / 8;

enum { RANGE_START = 0, RANGE_END = 1 };
// Internal file numbers: 0 is MYFILE, 2 the file both diff runs compare
// against, 1 the remaining one.
enum { FILE0 = 0, FILE1 = 1, FILEC = 2 };
// Operand positions on the command line.
enum { OPERAND_MINE = 0, OPERAND_OLDER = 1, OPERAND_YOURS = 2 };

// One hunk of one diff run. Side 0 is the file given first to diff, side 1
// the common file. An empty range has its start one past its end. Line
// texts point into the collected diff output, just after the "< " or "> ".
struct two_way_block {
  lin ranges[2][2];
  char const **lines[2];  // null for an empty range
  size_t *lengths[2];     // newline included, unless the file's last line lacks it
  two_way_block *next;
};

// The kinds are consecutive so that ONLY_0_DIFFERS + n names internal file n.
enum block_kind { ALL_DIFFER = 0, ONLY_0_DIFFERS = 1, ONLY_1_DIFFERS = 2, ONLY_2_DIFFERS = 3 };

// One region of the common file with the matching ranges and lines of all
// three internal files.
struct three_way_block {
  block_kind kind;
  lin ranges[3][2];
  char const **lines[3];  // one slot per line of the range; null for an empty range
  size_t *lengths[3];
  three_way_block *next;
};

// Fatal routines: print through `error` and exit with status 2.
[[noreturn]] void fatal(char const *msgid);
[[noreturn]] void pfatal_with_name(char const *name);

// help.cc
void usage(void);
void print_version(void);

// options.cc. Parses the command line into `settings` and checks it; on
// return OPERANDS holds the three operand texts.
void parse_options(int argc, char **argv, char const *operands[3]);
// True for an operand whose text a second reader would not see again:
// standard input, or a named pipe or socket.
bool read_only_once(char const *operand);
// Picks the common file and fills both role tables; ends the program when
// "-" is given more than once.
void choose_roles(char const *const operands[3], int role_of_operand[3], int operand_of_role[3]);

// inputs.cc. Copies the operand (standard input, a pipe or a socket) into
// a private temporary file, unlinked at once, and returns its descriptor.
int copy_stream_operand(char const *operand);
// A stream reading the copy of descriptor FD from its start.
FILE *reopen_copy(int fd);
// Opens OPERAND for reading, never waiting on a pipe; a pipe or socket
// found there is not opened: null, and *IS_STREAM set.
FILE *reopen_operand(char const *operand, bool *is_stream);
// A stream into a new temporary file beside FILE with FILE's permissions;
// finish_output_file puts it in FILE's place, and every fatal error before
// that removes it, so FILE is either the whole merge or as it was.
FILE *open_output_file(char const *file);
void finish_output_file(FILE *out, char const *file);

// read_diff.cc. One diff run: its whole output, which a well-formed run
// leaves empty or ending in a newline, what it wrote to standard error,
// and how the child ended (CHILD_KILLED: by a signal).
constexpr int CHILD_KILLED = -1;
struct diff_run {
  char *output;
  char *end;
  int exit_code;
  char *errors;  // null when it wrote none
  size_t error_length;
};
// Runs diff_program on A[K] and B[K] for both K at the same time and
// collects each run.
void read_two_diffs(char const *const a[2], char const *const b[2], diff_run runs[2]);
// Writes what RUN's child wrote to standard error, then releases it: the
// messages of a run come when its result is looked at, as if it had run
// alone.
void show_diff_errors(diff_run *run);
// Returns when EXIT_CODE is 0 or 1 (no differences, differences); ends the
// program with the subsidiary-program message of any other end.
void check_diff_status(int exit_code);

// parse.cc. The outcome of parsing one diff output.
enum parse_status {
  PARSE_DONE = 0,
  PARSE_NOT_A_HUNK,      // a command line does not parse: diff printed something else
  PARSE_BAD_LINE_CHARS,  // a hunk text line lacks its flag and space, or is missing
  PARSE_BAD_SEPARATOR,   // the "---" line of a change is missing
  PARSE_BAD_NUMBERS,     // line numbers that no diff of two files can print
};
struct parse_result {
  parse_status status;
  char const *where;     // with PARSE_NOT_A_HUNK: the text to show, up to its newline
  two_way_block *first;  // the hunks in output order, or null
};
// Parses the normal-format output in [BEGIN, END), never reading at or
// past END. With EDSCRIPT a line without newline keeps one (and a warning
// goes to stderr); otherwise its length excludes the newline.
parse_result parse_diff_output(char const *begin, char const *end, bool edscript);
void free_two_way_list(two_way_block *first);
// Shows RUN's messages and returns its hunks; ends the program on a failed
// run or any output that is not a well-formed normal diff.
two_way_block *parse_diff_run(diff_run *run);

// blocks.cc. Merges the hunks of file 0 and of file 1 against the common
// file into three-way blocks, or returns null with *FAILED set when the two
// lists disagree about the common file. The hunks are released either way;
// the blocks keep pointing into the diff outputs.
three_way_block *build_3way_blocks(two_way_block *thread0, two_way_block *thread1, bool *failed);
// As build_3way_blocks, but ends the program on disagreement.
three_way_block *make_3way_diff(two_way_block *thread0, two_way_block *thread1);
three_way_block *reverse_trimerge_blocklist(three_way_block *first);
void free_three_way_blocks(three_way_block *first);

// selection.cc. How the ed script and the merged file treat one block.
enum block_treatment { BLOCK_LEFT_OUT, BLOCK_TAKE_YOURS, BLOCK_BRACKETED };
// The operand that differs in B (OPERAND_*), or -1 when all three differ.
int operand_kind(three_way_block const *b, int const operand_of_role[3]);
block_treatment treatment_of(int operand_kind);

// output_listing.cc, output_edscript.cc, output_merge.cc. The two latter
// return true when at least one block was bracketed as a conflict. The
// merge takes its block lines from ORIGINALS (null, or one stream per
// operand, MYFILE's being IN) where a stream is given, else from the texts
// stored in the blocks.
void output_trimerge(FILE *out, three_way_block *blocks, int const role_of_operand[3],
                     int const operand_of_role[3]);
bool output_trimerge_edscript(FILE *out, three_way_block *blocks, int const role_of_operand[3],
                              int const operand_of_role[3], char const *const labels[3]);
bool output_trimerge_merge(FILE *in, FILE *out, three_way_block *blocks,
                           int const role_of_operand[3], int const operand_of_role[3],
                           char const *const labels[3], FILE *const originals[3]);
