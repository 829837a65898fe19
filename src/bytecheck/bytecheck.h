// bytecheck's records and the routines that share them: the command line
// fills the settings, the opening step the inputs, the comparison reads both.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>

// What the run reports.
enum comparison_mode {
  MODE_FIRST_DIFFERENCE = 0,  // report the first difference and stop
  MODE_EVERY_DIFFERENCE = 1,  // list every differing byte (-l)
  MODE_SILENT_STDOUT = 2,     // stdout is the null device: stop at the first difference
  MODE_STATUS_ONLY = 3,       // nothing printed, the exit status only (-s)
};

// What the command line asked for, in one record: written while the
// options and operands are read (options.cc), only read afterwards. Tests
// start afresh with settings = {}.
struct bytecheck_settings {
  // The two operand names as written; the second is "-" when omitted.
  char const *file[2] = {};
  // Bytes to skip at the start of each file: the largest value given (-i, SKIP1, SKIP2).
  uintmax_t ignore_initial[2] = {};
  // Compare at most this many bytes (-n); UINTMAX_MAX means no limit.
  uintmax_t bytes = UINTMAX_MAX;
  // The report chosen: MODE_FIRST_DIFFERENCE unless -l or -s.
  int comparison_type = MODE_FIRST_DIFFERENCE;
  // Also show differing bytes as characters (-b, -c).
  bool opt_print_bytes = false;
};

extern bytecheck_settings settings;

// The two opened inputs and what reading them needs: filled by
// open_inputs, read by the comparison, released by close_inputs.
struct bytecheck_inputs {
  // Open descriptors of the two inputs; 0 for standard input.
  int file_desc[2] = {};
  // Status of each open input.
  struct stat stat_buf[2] = {};
  // Whether the input was opened here by name and is a named pipe.
  bool opened_fifo[2] = {};
  // The report this run prints: the one chosen, or MODE_SILENT_STDOUT
  // when standard output is the null device.
  int mode = MODE_FIRST_DIFFERENCE;
  // Bytes read per block from each file.
  size_t buf_size = 0;
  // One page-aligned buffer per file, each with at least one spare word past
  // buf_size bytes for the comparison sentinel.
  uint64_t *buffer[2] = {};
  // Memo of file_position: the skip seek is made once per file.
  bool position_known[2] = {};
  int64_t skip_position[2] = {};
  // Both operands are one regular standard input, read at two positions
  // of their own (pread) because the descriptor has only one.
  bool shared_input = false;
};

// Result flags of xstrtoumax.
enum {
  PARSE_OK = 0,
  PARSE_OVERFLOW = 1,
  PARSE_BAD_SUFFIX = 2,
  PARSE_INVALID = 4,
};

// The suffix letters a byte count may carry; the final 0 allows the second
// suffix (B, D or iB) after the letter.
extern char const valid_suffixes[];

// Parses an unsigned count in BASE followed by an optional multiplier
// suffix from SUFFIXES (valid_suffixes for bytecheck). Stores the value (UINTMAX_MAX on overflow)
// and, when END is not null, where parsing stopped. Returns PARSE_* flags.
int xstrtoumax(char const *text, char const **end, int base, uintmax_t *value,
               char const *suffixes);

// Parses the skip value at *TEXT for file F, which must end at DELIMITER;
// advances *TEXT to where parsing stopped. A bad value is a usage error.
void specify_ignore_initial(int f, char const **text, char delimiter);

// Sets the report mode; a second, different choice is a usage error.
void specify_comparison_type(int type);

// Reads the options and operands into `settings`; --help and --version
// end the run here.
void parse_options(int argc, char **argv);

// help.cc: the --help and --version texts.
void usage(void);
void print_version(void);

// Fatal routines: a translated message, or NAME with the system's text for
// errno, then exit status 2.
[[noreturn]] void fatal(char const *msgid);
[[noreturn]] void pfatal_with_name(char const *name);

// The position of file F after its skip, or -1 when the seek failed. The
// seek is made at the first call only.
int64_t file_position(bytecheck_inputs *in, int f);

// Whether input F holds all its bytes already (a regular file or a block
// device), as opposed to a stream (pipe, socket, terminal, other devices)
// that delivers them as its writer goes on.
bool stored_input(bytecheck_inputs const *in, int f);

// Opens both inputs into IN, applies the shortcuts that settle the answer
// without reading (exiting when one does), and allocates the buffers.
void open_inputs(bytecheck_inputs *in);

// Closes both inputs; a failing close ends the run with status 2.
void close_inputs(bytecheck_inputs const *in);

// Compares the opened inputs and prints the report; returns EXIT_SAME or
// EXIT_DIFFERENT (read errors end the run with status 2).
int bytecheck(bytecheck_inputs *in);

// Bytes a block comparison may read past the first difference: the scan
// looks at up to 64 bytes at once.
constexpr size_t COMPARE_OVERREAD = 64;

// Offset of the first differing byte of the two blocks. REQUIRES: the
// blocks differ somewhere (the sentinel) and both stay readable for
// COMPARE_OVERREAD bytes past that difference.
size_t block_compare(void const *p0, void const *p1);

// As block_compare, adding to *LINE_NUMBER the newlines before the difference.
size_t block_compare_and_count(void const *p0, void const *p1, int64_t *line_number);

// Whether the two scans above use 32-byte vectors: set at start-up where
// the machine has them; tests clear it to check the 16-byte scans as well.
extern bool block_compare_wide;

// The same two scans a word at a time without vector registers; the two
// above use them on machines that have none.
size_t block_compare_words(void const *p0, void const *p1);
size_t block_compare_and_count_words(void const *p0, void const *p1, int64_t *line_number);

// Writes the printable form of byte C (at most four characters) and a NUL
// into BUF.
void sprintc(char *buf, unsigned char c);
