// What sidemerge owns beyond its streams (the diff child and the temporary
// file) and the fatal routines that release both before the program ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "lib/error.h"
#include "lib/system.h"
#include "lib/xalloc.h"
#include "src/sidemerge/fatal.h"
#include "src/sidemerge/signals.h"

pid_t diffpid;
char *tmpname;
FILE *merge_output;

namespace {

// The output's descriptor while blocks are reserved past its end, else -1.
int reserving_output = -1;

}  // namespace

void reserve_output_room(int fd, off_t bytes) {
  struct stat st;
  if (bytes <= 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  // Blocks reserved past the end keep the file's size as it is, so the
  // file holds at every moment exactly what was written. A file system
  // that cannot reserve (or has no room) only loses the speed.
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, bytes) == 0) reserving_output = fd;
}

void release_output_room(void) {
  if (reserving_output < 0) return;
  // A truncation to the size the file has frees the blocks past its end.
  // It cannot lose data, so a failure is no reason to stop.
  struct stat st;
  if (fstat(reserving_output, &st) == 0 && ftruncate(reserving_output, st.st_size) != 0) {
  }
  reserving_output = -1;
}

// Only descriptor-level calls: this also runs inside the stack-overflow
// handler.
void cleanup(int) {
  if (0 < diffpid) kill(diffpid, SIGPIPE);
  if (tmpname) unlink(tmpname);
  release_output_room();
}

void exiterr(void) {
  cleanup();
  untrapsig(0);
  checksigs();
  exit(EXIT_TROUBLE);
}

void fatal(char const *msgid) {
  error(0, 0, "%s", _(msgid));
  exiterr();
}

void pfatal_with_name(char const *name) {
  int saved_errno = errno;
  checksigs();
  error(0, saved_errno, "%s", name);
  exiterr();
}

namespace {

// The folder of temporary files: $TMPDIR, unless unset or empty (which
// names no folder; the root is no place for them), else /var/tmp.
char const *temporary_directory(void) {
  char const *dir = getenv("TMPDIR");
  return dir && *dir ? dir : "/var/tmp";
}

// DIR joined with PATTERN, in a new allocation.
char *temporary_name(char const *dir, char const *pattern) {
  size_t dir_length = strlen(dir), pattern_length = strlen(pattern);
  char *name = static_cast<char *>(xmalloc(dir_length + pattern_length + 1));
  memcpy(name, dir, dir_length);
  memcpy(name + dir_length, pattern, pattern_length + 1);
  return name;
}

}  // namespace

int temporary_file(void) {
  char *name = temporary_name(temporary_directory(), "/sidemergeXXXXXX");
  // mkstemp creates the file exclusively with mode 0600 under a name of its
  // own choosing, so nobody else can read it or plant one in its place.
  int fd = mkostemp(name, O_CLOEXEC);
  if (fd < 0) {
    int saved_errno = errno;
    free(name);
    errno = saved_errno;
    return -1;
  }
  tmpname = name;
  return fd;
}

int anonymous_file(void) {
  char const *dir = temporary_directory();
  // A file without a name from the start where the file system allows it;
  // else a private one whose name goes at once.
  int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  char *name = temporary_name(dir, "/sidemergeXXXXXX");
  fd = mkostemp(name, O_CLOEXEC);
  int saved_errno = errno;
  if (fd >= 0) unlink(name);
  free(name);
  errno = saved_errno;
  return fd;
}

void remove_temporary_file(void) {
  if (!tmpname) return;
  char *name = tmpname;
  unlink(name);
  tmpname = nullptr;
  free(name);
}
