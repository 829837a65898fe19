// Reopening a standard stream on a named file so that the file takes the
// stream's own descriptor number, or ending the program when it cannot.
#include "lib/xfreopen.h"

#include <fcntl.h>
#include <unistd.h>

#include "lib/error.h"
#include "lib/quote.h"

// The descriptor number STREAM must keep: the standard ones by identity
// (fileno cannot be trusted once the descriptor has been closed).
static int wanted_descriptor(FILE *stream) {
  if (stream == stdin) return STDIN_FILENO;
  if (stream == stdout) return STDOUT_FILENO;
  if (stream == stderr) return STDERR_FILENO;
  int fd = fileno(stream);
  return fd < 0 ? 0 : fd;
}

static char const *stream_name(FILE *stream) {
  if (stream == stdin) return "stdin";
  if (stream == stdout) return "stdout";
  if (stream == stderr) return "stderr";
  return "unknown stream";
}

FILE *xfreopen(char const *name, char const *mode, FILE *stream) {
  // The new file gets the lowest free descriptor, so every closed standard
  // descriptor below the stream's own is held on /dev/null meanwhile.
  int wanted = wanted_descriptor(stream);
  bool placeholder[3] = {false, false, false};
  for (int fd = 0; fd < wanted && fd <= STDERR_FILENO; fd++) {
    if (fcntl(fd, F_GETFD) >= 0) continue;
    int got = open("/dev/null", O_RDWR);
    if (got == fd) {
      placeholder[fd] = true;
    } else if (got >= 0) {
      close(got);
    }
  }

  FILE *result = freopen(name, mode, stream);
  int saved_errno = errno;

  for (int fd = 0; fd <= STDERR_FILENO; fd++)
    if (placeholder[fd]) close(fd);

  if (!result)
    error(exit_failure, saved_errno, _("failed to reopen %s with mode %s"),
          quote_n(0, name ? name : stream_name(stream)), quote_n(1, mode));
  return result;
}
