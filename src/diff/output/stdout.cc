// The state of standard output that outlives a pair: its buffer, and
// whether the last pair left it inside a line.
#include "src/diff/output/stdout.h"

#include <unistd.h>

#include <cstdio>

// Standard output was left inside a row: a pair may end so (side by side,
// both last lines incomplete), but whatever follows on standard output, the
// next pair's header or rows or a notice, starts on a line of its own
// instead of being glued onto that row. A paginator's pipe ends with its
// pair, and the pair's output stays as it was printed.
static bool stdout_line_open;

void mark_stdout_line_open(void) { stdout_line_open = true; }

void close_open_line(void) {
  if (stdout_line_open) {
    putc_unlocked('\n', stdout);
    stdout_line_open = false;
  }
}

void prepare_stdout(void) {
  static bool done;
  if (done) return;
  done = true;
  // Big blocks keep large outputs to few system calls; a terminal keeps
  // its line buffering so output appears as it is produced.
  static char stdout_buffer[1 << 17];
  if (!isatty(STDOUT_FILENO)) setvbuf(stdout, stdout_buffer, _IOFBF, sizeof stdout_buffer);
}
