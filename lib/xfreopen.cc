// Reopening a standard stream on a named file.
#include "lib/xfreopen.h"

#include "lib/error.h"

// TODO(lib): keep the lower standard descriptors open; quote in messages.
FILE *xfreopen(char const *name, char const *mode, FILE *stream) {
  FILE *f = freopen(name, mode, stream);
  if (!f) error(exit_failure, errno, "failed to reopen %s with mode %s", name, mode);
  return f;
}
