// Standard input as one text for several pairs: each pair closes the
// descriptors it used, so a run that names "-" in more than one pair (as
// --from-file=- with several operands does) hands each pair the same text
// again, from the position the run found it at.
#include "src/diff/tree/standard_input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "lib/block_read.h"
#include "lib/xalloc.h"
#include "src/diff/output/messages.h"

static void write_all(int desc, char const *bytes, size_t count) {
  while (count > 0) {
    ssize_t n = write(desc, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) pfatal_with_name("-");
    bytes += n;
    count -= static_cast<size_t>(n);
  }
}

// A file of no name that holds the rest of standard input. Anonymous, so
// nobody else can see or change it.
static int copy_standard_input(void) {
  int copy = memfd_create("diff-standard-input", MFD_CLOEXEC);
  if (copy < 0) {
    FILE *spare = tmpfile();
    if (!spare) pfatal_with_name("-");
    copy = fcntl(fileno(spare), F_DUPFD_CLOEXEC, 3);
    if (copy < 0) pfatal_with_name("-");
    fclose(spare);
  }
  size_t const size = 64 * 1024;
  char *buffer = static_cast<char *>(xmalloc(size));
  for (;;) {
    size_t count = block_read(STDIN_FILENO, buffer, size);
    if (count == SIZE_FAILURE) pfatal_with_name("-");
    write_all(copy, buffer, count);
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
