// The state of standard output that outlives a pair: its buffer, and
// whether the last pair left it inside a line.
#include "src/diff/output/stdout.h"

#include <unistd.h>

#include <cstdio>

#include "src/diff/output/ordered_log.h"

// Standard output was left inside a row: a pair may end so (side by side,
// both last lines incomplete), but whatever follows on standard output, the
// next pair's header or rows or a notice, starts on a line of its own
// instead of being glued onto that row. A paginator's pipe ends with its
// pair, and the pair's output stays as it was printed. Where output is
// held, what came before is not known yet: the log settles it in order.
void mark_stdout_line_open(void) {
  if (held_stdout)
    hold_line_open();
  else
    note_real_line_open();
}

void close_open_line(void) {
  if (held_stdout)
    hold_line_close();
  else
    close_real_line();
}

int flush_stdout(void) {
  if (!held_stdout) return fflush(stdout);
  hold_flush();
  return 0;
}

bool stdout_write_failed(FILE *out) {
  if (out != current_stdout()) return false;
  if (!held_stdout) return ferror_unlocked(stdout);
  hold_write_check();
  return false;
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
