// Standard input as one text for several pairs: each pair closes the
// descriptors it used, so a run that names "-" in more than one pair (as
// --from-file=- with several operands does) hands each pair the same text
// again, from the position the run found it at.
#include "src/diff/tree/standard_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "lib/block_read.h"
#include "lib/error.h"
#include "lib/xalloc.h"
#include "src/diff/output/messages.h"
#include "src/diff/tree/dirs.h"

// The folder of temporary files: $TMPDIR, unless unset or empty, else
// /var/tmp, which unlike /tmp is seldom kept in memory.
static char const *temporary_directory(void) {
  char const *dir = getenv("TMPDIR");
  return dir && *dir ? dir : "/var/tmp";
}

[[noreturn]] static void copy_failed(char const *dir) {
  int e = errno;
  print_message_queue();
  error(EXIT_TROUBLE, e, _("cannot copy standard input to a temporary file in %s"), dir);
  abort();
}

// A file on disk with no name, private to this process: made without one
// where the file system allows, else made under a name only this process
// can have opened (mode 0600, created exclusively) and unnamed at once.
static int spare_file(char const *dir) {
  int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  char *name = file_name_concat(dir, "diffXXXXXX");
  fd = mkostemp(name, O_CLOEXEC);
  if (fd >= 0 && unlink(name) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    fd = -1;
  }
  free(name);
  return fd;
}

static void write_all(int desc, char const *bytes, size_t count, char const *dir) {
  while (count > 0) {
    ssize_t n = write(desc, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) copy_failed(dir);
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

// The rest of standard input, copied into a temporary file: on disk, so
// that only what each comparison reads of it takes memory.
static int copy_standard_input(void) {
  char const *dir = temporary_directory();
  int copy = spare_file(dir);
  if (copy < 0) copy_failed(dir);
  size_t const size = 64 * 1024;
  char *buffer = static_cast<char *>(xmalloc(size));
  for (;;) {
    size_t count = block_read(STDIN_FILENO, buffer, size);
    if (count == SIZE_FAILURE) pfatal_with_name("-");
    write_all(copy, buffer, count, dir);
    if (count < size) break;
  }
  free(buffer);
  return copy;
}

kept_input keep_standard_input(void) {
  kept_input kept = {-1, -1};
  struct stat st;
  // A closed standard input stays closed, and each pair says so.
  if (fstat(STDIN_FILENO, &st) != 0) return kept;
  if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) || S_ISDIR(st.st_mode)) {
    kept.desc = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (kept.desc < 0) pfatal_with_name("-");
    // A failure here is the pair's to report when it asks the same.
    if (!S_ISDIR(st.st_mode)) kept.start = lseek(STDIN_FILENO, 0, SEEK_CUR);
    return kept;
  }
  kept.desc = copy_standard_input();
  kept.start = 0;
  return kept;
}

void restore_standard_input(kept_input const *kept) {
  if (kept->desc < 0) return;
  if (dup2(kept->desc, STDIN_FILENO) < 0) pfatal_with_name("-");
  if (kept->start >= 0 && lseek(STDIN_FILENO, kept->start, SEEK_SET) < 0) pfatal_with_name("-");
}

void release_standard_input(kept_input *kept) {
  if (kept->desc >= 0) close(kept->desc);
  kept->desc = -1;
}
