// The files trimerge reads and writes itself: private copies of the
// operands that can be read only once, the reopened operands of the merge,
// and the output file that replaces FILE only when the merge is complete.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "lib/block_read.h"
#include "lib/error.h"
#include "lib/open_input.h"
#include "lib/xalloc.h"
#include "src/trimerge/settings.h"
#include "src/trimerge/trimerge.h"

namespace {

// A private, unlinked file in TMPDIR (or /tmp) for the copy of a stream.
int private_temporary_file(char const *operand) {
  char const *dir = getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  size_t length = strlen(dir);
  char *name = static_cast<char *>(xmalloc(length + sizeof "/trimerge.XXXXXX"));
  memcpy(name, dir, length);
  strcpy(name + length, "/trimerge.XXXXXX");
  // mkstemp creates the file new, readable by its owner only.
  int fd = mkstemp(name);
  if (fd < 0) error(EXIT_TROUBLE, errno, _("cannot make a temporary copy of %s"), operand);
  unlink(name);
  free(name);
  return fd;
}

// The temporary file of --output and its name, removed on every fatal path.
char *output_temporary;

// Where the temporary file goes at the end: FILE, or the file its
// symbolic link points to.
char *output_target;

void remove_output_temporary(void) {
  if (output_temporary) unlink(output_temporary);
  output_temporary = nullptr;
}

}  // namespace

int copy_stream_operand(char const *operand) {
  int from = STDIN_FILENO;
  if (strcmp(operand, "-") != 0) {
    struct stat st;
    from = open_input(operand, 0, &st);
    if (from < 0) pfatal_with_name(operand);
    if (S_ISFIFO(st.st_mode) && wait_for_fifo_writer(from) != 0) pfatal_with_name(operand);
  }
  int to = private_temporary_file(operand);
  size_t const size = 128 * 1024;
  char *buffer = static_cast<char *>(xmalloc(size));
  for (;;) {
    size_t got = block_read(from, buffer, size);
    if (got == SIZE_FAILURE) pfatal_with_name(operand);
    for (size_t done = 0; done < got;) {
      ssize_t n = write(to, buffer + done, got - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        error(EXIT_TROUBLE, errno, _("cannot make a temporary copy of %s"), operand);
      }
      done += static_cast<size_t>(n);
    }
    if (got < size) break;
  }
  free(buffer);
  if (from != STDIN_FILENO) close(from);
  return to;
}

FILE *reopen_copy(int fd) {
  int copy = dup(fd);
  if (copy < 0 || lseek(copy, 0, SEEK_SET) != 0) pfatal_with_name("dup");
  FILE *f = fdopen(copy, "r");
  if (!f) xalloc_die();
  return f;
}

FILE *reopen_operand(char const *operand, bool *is_stream) {
  struct stat st;
  int fd = open_input(operand, 0, &st);
  if (fd < 0) pfatal_with_name(operand);
  // Decided by the file opened, which may not be the one looked at before.
  *is_stream = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  if (*is_stream) {
    close(fd);
    return nullptr;
  }
  FILE *f = fdopen(fd, "r");
  if (!f) xalloc_die();
  return f;
}

// FILE itself when it is not a regular file (a device such as /dev/null,
// a pipe, a terminal): that is written, never replaced.
char *direct_output;

FILE *open_output_file(char const *file_name) {
  struct stat st;
  bool exists = stat(file_name, &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    FILE *out = fopen(file_name, "w");
    if (!out) pfatal_with_name(file_name);
    direct_output = xstrdup(file_name);
    return out;
  }
  // A symbolic link keeps pointing where it did: its target is replaced.
  char *resolved = exists ? realpath(file_name, nullptr) : nullptr;
  char const *file = resolved ? resolved : file_name;
  // The temporary file lives in FILE's folder, so that the rename that
  // puts it in place is one step on one file system.
  char const *slash = strrchr(file, '/');
  size_t dir_length = slash ? static_cast<size_t>(slash - file) + 1 : 0;
  char const *base = file + dir_length;
  output_temporary = static_cast<char *>(xmalloc(dir_length + strlen(base) + sizeof ".XXXXXX" + 1));
  memcpy(output_temporary, file, dir_length);
  sprintf(output_temporary + dir_length, ".%s.XXXXXX", base);
  int fd = mkstemp(output_temporary);
  if (fd < 0) {
    free(output_temporary);
    output_temporary = nullptr;
    error(EXIT_TROUBLE, errno, _("cannot create a temporary file beside %s"), file_name);
  }
  fatal_cleanup = remove_output_temporary;
  output_target = xstrdup(file);
  free(resolved);
  // The merge keeps FILE's permissions; a new FILE gets those any new file
  // would get.
  mode_t mode;
  if (exists) {
    mode = st.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(fd, mode) != 0) pfatal_with_name(file_name);
  FILE *out = fdopen(fd, "w");
  if (!out) xalloc_die();
  return out;
}

void finish_output_file(FILE *out, char const *file) {
  if (ferror(out)) error(EXIT_TROUBLE, 0, "%s: %s", file, _("write failed"));
  if (fclose(out) != 0) pfatal_with_name(file);
  if (direct_output) return;
  if (rename(output_temporary, output_target) != 0) pfatal_with_name(file);
  free(output_temporary);
  output_temporary = nullptr;
  fatal_cleanup = nullptr;
}
