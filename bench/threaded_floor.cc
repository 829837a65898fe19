// The floor for comparing two files on several threads: THREADS threads
// take windows of 4 MiB of both files in turn (a thread held up by other
// work then holds up no fixed share), read each in 256 KiB blocks with
// pread into page-aligned buffers of their own and compare the blocks with
// memcmp, reading to the end. Exit status 0 when equal, 1 when different,
// 2 on trouble.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

size_t const block = 256 * 1024;
size_t const window = 4 * 1024 * 1024;
int fd[2];
size_t size;
std::atomic<size_t> next_window;

struct share {
  bool differs;
  pthread_t thread;
};

bool read_full(int desc, char *buf, size_t count, size_t at) {
  while (count > 0) {
    ssize_t n = pread(desc, buf, count, static_cast<off_t>(at));
    if (n < 0) {
      perror("pread");
      exit(2);
    }
    if (n == 0) return false;
    buf += n;
    count -= static_cast<size_t>(n);
    at += static_cast<size_t>(n);
  }
  return true;
}

void *compare_share(void *arg) {
  share *s = static_cast<share *>(arg);
  char *b0 = static_cast<char *>(aligned_alloc(4096, block));
  char *b1 = static_cast<char *>(aligned_alloc(4096, block));
  if (!b0 || !b1) {
    perror("aligned_alloc");
    exit(2);
  }
  for (;;) {
    size_t begin = next_window.fetch_add(1) * window;
    if (begin >= size) break;
    size_t end = size - begin < window ? size : begin + window;
    for (size_t at = begin; at < end; at += block) {
      size_t n = end - at < block ? end - at : block;
      if (!read_full(fd[0], b0, n, at) || !read_full(fd[1], b1, n, at) || memcmp(b0, b1, n) != 0)
        s->differs = true;
    }
  }
  free(b0);
  free(b1);
  return nullptr;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 4 || atoi(argv[1]) < 1) {
    fprintf(stderr, "usage: %s THREADS FILE1 FILE2\n", argv[0]);
    return 2;
  }
  int threads = atoi(argv[1]);
  struct stat st[2];
  for (int i = 0; i < 2; i++) {
    fd[i] = open(argv[2 + i], O_RDONLY);
    if (fd[i] < 0 || fstat(fd[i], &st[i]) != 0) {
      perror(argv[2 + i]);
      return 2;
    }
  }
  if (st[0].st_size != st[1].st_size) return 1;
  size = static_cast<size_t>(st[0].st_size);
  share *shares = static_cast<share *>(calloc(threads, sizeof(share)));
  for (int i = 1; i < threads; i++)
    if (pthread_create(&shares[i].thread, nullptr, compare_share, &shares[i]) != 0) {
      perror("pthread_create");
      return 2;
    }
  compare_share(&shares[0]);
  bool differs = shares[0].differs;
  for (int i = 1; i < threads; i++) {
    pthread_join(shares[i].thread, nullptr);
    differs |= shares[i].differs;
  }
  return differs ? 1 : 0;
}
