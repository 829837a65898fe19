// What sidemerge owns beyond its streams (the diff child and the temporary
// file) and the fatal routines that release both before the program ends.
#include <fcntl.h>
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

// Only descriptor-level calls: this also runs inside the stack-overflow
// handler.
void cleanup(int) {
  if (0 < diffpid) kill(diffpid, SIGPIPE);
  if (tmpname) unlink(tmpname);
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

int temporary_file(void) {
  // An empty TMPDIR names no directory; treat it as unset rather than
  // creating the file at the root.
  char const *dir = getenv("TMPDIR");
  if (!dir || !*dir) dir = "/var/tmp";
  static char const pattern[] = "/sidemergeXXXXXX";
  size_t dir_length = strlen(dir);
  char *name = static_cast<char *>(xmalloc(dir_length + sizeof pattern));
  memcpy(name, dir, dir_length);
  memcpy(name + dir_length, pattern, sizeof pattern);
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

void remove_temporary_file(void) {
  if (!tmpname) return;
  char *name = tmpname;
  unlink(name);
  tmpname = nullptr;
  free(name);
}
