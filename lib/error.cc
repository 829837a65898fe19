// The one diagnostic primitive and the routines built on it.
#include "lib/error.h"

#include <fcntl.h>
#include <unistd.h>
#include <cstdarg>

#include "lib/progname.h"

int exit_failure = 1;
void (*fatal_cleanup)(void);

void error(int status, int errnum, char const *format, ...) {
  // Keep diagnostics in order with what was printed before them.
  if (fcntl(STDOUT_FILENO, F_GETFL) >= 0) fflush(stdout);
  fprintf(stderr, "%s: ", program_name);
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  if (errnum != 0) {
    char const *text = strerror(errnum);
    fprintf(stderr, ": %s", text ? text : _("Unknown system error"));
  }
  putc('\n', stderr);
  fflush(stderr);
  if (status != 0) {
    if (fatal_cleanup) fatal_cleanup();
    exit(status);
  }
}

void try_help(char const *reason, char const *operand) {
  if (reason) error(0, 0, _(reason), operand);
  error(EXIT_TROUBLE, 0, _("Try '%s --help' for more information."), program_name);
  abort();
}

void check_stdout(void) {
  if (ferror(stdout)) error(EXIT_TROUBLE, 0, "%s", _("write failed"));
  if (fclose(stdout) != 0) error(EXIT_TROUBLE, errno, "%s", _("standard output"));
}
