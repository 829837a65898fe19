// The floor for comparing two files: read both in 256 KiB blocks into
// page-aligned buffers and compare each pair of blocks with memcmp, reading
// to the end. Exit status 0 when equal, 1 when different, 2 on trouble.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static size_t read_full(int fd, char *buf, size_t count) {
  size_t got = 0;
  while (got < count) {
    ssize_t n = read(fd, buf + got, count - got);
    if (n < 0) {
      perror("read");
      exit(2);
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s FILE1 FILE2\n", argv[0]);
    return 2;
  }
  int fd0 = open(argv[1], O_RDONLY), fd1 = open(argv[2], O_RDONLY);
  if (fd0 < 0 || fd1 < 0) {
    perror("open");
    return 2;
  }
  size_t const block = 256 * 1024;
  // Page-aligned: the kernel copies into buffers a few bytes past a page
  // boundary markedly slower, and a floor must not share that slowness.
  size_t const page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char *b0 = static_cast<char *>(aligned_alloc(page, block));
  char *b1 = static_cast<char *>(aligned_alloc(page, block));
  if (!b0 || !b1) {
    perror("aligned_alloc");
    return 2;
  }
  long long differing_blocks = 0;
  for (;;) {
    size_t n0 = read_full(fd0, b0, block), n1 = read_full(fd1, b1, block);
    if (n0 != n1 || memcmp(b0, b1, n0) != 0) differing_blocks++;
    if (n0 < block || n1 < block) break;
  }
  return differing_blocks ? 1 : 0;
}
