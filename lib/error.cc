// The one diagnostic primitive, usage errors, and the final check of
// standard output that turns a lost write into exit status 2.
#include "lib/error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>

#include "lib/progname.h"

int exit_failure = 1;
void (*fatal_cleanup)(void);
void (*fatal_exit)(int status);
thread_local void (*held_diagnostic)(char const *text, size_t length, int status);

// The system's text for ERRNUM, or null when it has none. strerror alone
// cannot tell: it invents "Unknown error N" for numbers it does not know.
static char const *system_error_text(int errnum) {
  if (strerrordesc_np(errnum) == nullptr) return nullptr;
  return strerror(errnum);
}

// The diagnostic error() would write, as one string for held_diagnostic.
static void hold_diagnostic(int status, int errnum, char const *format, va_list args) {
  char *text = nullptr;
  size_t length = 0;
  FILE *s = open_memstream(&text, &length);
  if (s) {
    fprintf(s, "%s: ", program_name ? program_name : "");
    vfprintf(s, format, args);
    if (errnum != 0) {
      char const *system_text = system_error_text(errnum);
      fprintf(s, ": %s", system_text ? system_text : _("Unknown system error"));
    }
    putc('\n', s);
  }
  if (!s || fclose(s) != 0) {
    // No memory for even the text: what is left to say is that.
    free(text);
    char exhausted[256];
    int n = snprintf(exhausted, sizeof exhausted, "%s: %s\n", program_name ? program_name : "",
                     _("memory exhausted"));
    size_t size = n < 0 ? 0 : n < static_cast<int>(sizeof exhausted) ? n : sizeof exhausted - 1;
    held_diagnostic(exhausted, size, status ? status : exit_failure);
    abort();
  }
  held_diagnostic(text, length, status);
  free(text);
}

void put_diagnostic(char const *text, size_t length) {
  if (fcntl(STDOUT_FILENO, F_GETFL) >= 0) fflush(stdout);
  fwrite(text, 1, length, stderr);
  fflush(stderr);
}

void end_after_diagnostic(int status) {
  // Once only: a clean-up that itself ends in a fatal error (memory
  // exhausted while stopping a child) must not start over.
  void (*cleanup)(void) = fatal_cleanup;
  fatal_cleanup = nullptr;
  if (cleanup) cleanup();
  if (fatal_exit) fatal_exit(status);
  exit(status);
}

void error(int status, int errnum, char const *format, ...) {
  if (held_diagnostic) {
    va_list args;
    va_start(args, format);
    hold_diagnostic(status, errnum, format, args);
    va_end(args);
    if (status != 0) abort();
    return;
  }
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
  if (status != 0) end_after_diagnostic(status);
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
