// The floor for comparing two trees: one thread walks both (names read and
// sorted per folder), and for every name in both that is a regular file on
// each side reads both files in 128 KiB blocks and compares them with
// memcmp, with the open, status and close calls any comparison needs.
// Prints the number of differing pairs; exit status 0.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

static size_t const block = 128 * 1024;
static char *b0, *b1;
static long differing;

static std::vector<std::string> names(std::string const &dir) {
  std::vector<std::string> list;
  DIR *d = opendir(dir.c_str());
  if (!d) return list;
  while (dirent *e = readdir(d))
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) list.push_back(e->d_name);
  closedir(d);
  std::sort(list.begin(), list.end());
  return list;
}

static size_t read_block(int fd, char *buf) {
  size_t got = 0;
  while (got < block) {
    ssize_t n = read(fd, buf + got, block - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

static void compare(std::string const &a, std::string const &b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) || stat(b.c_str(), &sb)) return;
  if (S_ISDIR(sa.st_mode) && S_ISDIR(sb.st_mode)) {
    std::vector<std::string> na = names(a), nb = names(b);
    for (auto const &n : na)
      if (std::binary_search(nb.begin(), nb.end(), n)) compare(a + "/" + n, b + "/" + n);
    return;
  }
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode)) return;
  int f0 = open(a.c_str(), O_RDONLY), f1 = open(b.c_str(), O_RDONLY);
  if (f0 >= 0 && f1 >= 0) {
    for (;;) {
      size_t n0 = read_block(f0, b0), n1 = read_block(f1, b1);
      if (n0 != n1 || memcmp(b0, b1, n0) != 0) {
        differing++;
        break;
      }
      if (n0 < block) break;
    }
  }
  if (f0 >= 0) close(f0);
  if (f1 >= 0) close(f1);
}

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s DIR1 DIR2\n", argv[0]);
    return 2;
  }
  b0 = static_cast<char *>(aligned_alloc(4096, block));
  b1 = static_cast<char *>(aligned_alloc(4096, block));
  compare(argv[1], argv[2]);
  printf("%ld\n", differing);
  return 0;
}
