// Opening an input file without blocking, then reading the status of what
// was opened.
#include "lib/open_input.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

int open_input(char const *name, int extra_flags, struct stat *st) {
  return open_input_at(AT_FDCWD, name, extra_flags, st);
}

int open_input_at(int dir_desc, char const *name, int extra_flags, struct stat *st) {
  // O_NONBLOCK for the open: a FIFO without a writer would otherwise hold
  // the open until one comes. Reads of anything but a regular file must
  // block as usual afterwards; on a regular file the flag changes nothing
  // (its reads wait for the disk either way), so a walk over many files
  // is spared a call per file.
  int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | extra_flags;
  int fd = openat(dir_desc, name, flags);
  if (fd < 0) return -1;
  // The status flags are the ones just given (F_SETFL changes only the few
  // that may change, and leaves the others), so no inquiry is needed first.
  if (fstat(fd, st) < 0 || (!(extra_flags & O_NONBLOCK) && !S_ISREG(st->st_mode) &&
                            fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0)) {
    int saved_errno = errno;
    close(fd);
    errno = saved_errno;
    return -1;
  }
  return fd;
}

int wait_for_fifo_writer(int fd) {
  // A reader that has never seen a writer gets no hang-up from poll, only
  // data or, once a writer has closed, the hang-up.
  pollfd p = {fd, POLLIN, 0};
  for (;;) {
    int r = poll(&p, 1, -1);
    if (r > 0) return 0;
    if (r < 0 && errno != EINTR) return -1;
  }
}
