// The floor for listing every differing byte: read both files in 256 KiB
// blocks, and for each byte that differs write "NUMBER OOO OOO\n" (the
// byte number right-aligned in WIDTH columns, both bytes in octal, as
// `bytecheck -l` prints them) formatted by hand into one large output
// buffer: no printf, no per-line call. Exit status 0 when equal, 1 when
// different, 2 on trouble.
//   listing_floor WIDTH FILE1 FILE2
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

static char out[1 << 20];
static size_t used;

static void flush_out() {
  for (size_t done = 0; done < used;) {
    ssize_t n = write(1, out + done, used - done);
    if (n < 0) {
      perror("write");
      exit(2);
    }
    done += static_cast<size_t>(n);
  }
  used = 0;
}

static char *octal(char *p, unsigned char c) {
  p[0] = c >= 64 ? static_cast<char>('0' + (c >> 6)) : ' ';
  p[1] = c >= 8 ? static_cast<char>('0' + ((c >> 3) & 7)) : ' ';
  p[2] = static_cast<char>('0' + (c & 7));
  return p + 3;
}

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s WIDTH FILE1 FILE2\n", argv[0]);
    return 2;
  }
  int width = atoi(argv[1]);
  int fd0 = open(argv[2], O_RDONLY), fd1 = open(argv[3], O_RDONLY);
  if (fd0 < 0 || fd1 < 0 || width < 1 || width > 20) {
    perror("open");
    return 2;
  }
  size_t const block = 256 * 1024;
  size_t const page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char *b0 = static_cast<char *>(aligned_alloc(page, block));
  char *b1 = static_cast<char *>(aligned_alloc(page, block));
  unsigned long long offset = 0;
  bool differ = false;
  for (;;) {
    size_t n0 = read_full(fd0, b0, block), n1 = read_full(fd1, b1, block);
    size_t n = n0 < n1 ? n0 : n1;
    for (size_t i = 0; i < n; i++) {
      if (b0[i] == b1[i]) continue;
      differ = true;
      if (used > sizeof out - 64) flush_out();
      char *p = out + used;
      char digits[24];
      int k = 0;
      for (unsigned long long v = offset + i + 1; v; v /= 10) digits[k++] = '0' + v % 10;
      for (int pad = width - k; pad > 0; pad--) *p++ = ' ';
      while (k) *p++ = digits[--k];
      *p++ = ' ';
      p = octal(p, static_cast<unsigned char>(b0[i]));
      *p++ = ' ';
      p = octal(p, static_cast<unsigned char>(b1[i]));
      *p++ = '\n';
      used = static_cast<size_t>(p - out);
    }
    offset += n;
    if (n0 != n1) differ = true;
    if (n0 < block || n1 < block) break;
  }
  flush_out();
  return differ ? 1 : 0;
}
