// The one diagnostic primitive, usage errors, and the final check of
// standard output that turns a lost write into exit status 2.
#include "lib/error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>

#include "lib/progname.h"

int exit_failure = 1;
void (*fatal_cleanup)(void);

// The system's text for ERRNUM, or null when it has none. strerror alone
// cannot tell: it invents "Unknown error N" for numbers it does not know.
static char const *system_error_text(int errnum) {
  if (strerrordesc_np(errnum) == nullptr) return nullptr;
  return strerror(errnum);
}

void error(int status, int errnum, char const *format, ...) {
  // Keep diagnostics in order with what was printed before them; a closed
  // descriptor 1 means stdout may already be gone, so leave it alone.
  if (fcntl(STDOUT_FILENO, F_GETFL) >= 0) fflush(stdout);
  fprintf(stderr, "%s: ", program_name ? program_name : "");
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  if (errnum != 0) {
    char const *text = system_error_text(errnum);
    fprintf(stderr, ": %s", text ? text : _("Unknown system error"));
  }
  putc('\n', stderr);
  fflush(stderr);
  if (status != 0) {
    // Once only: a clean-up that itself ends in a fatal error (memory
    // exhausted while stopping a child) must not start over.
    void (*cleanup)(void) = fatal_cleanup;
    fatal_cleanup = nullptr;
    if (cleanup) cleanup();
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
