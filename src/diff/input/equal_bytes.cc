// Two files compared a window at a time on several threads. A thread reads
// its windows with pread into two blocks of its own that stay in its core's
// cache, so that the bytes cross the memory once; or, given the files
// mapped, it reads the pages of a block of each in, compares them where
// they lie and gives them back. Either way the pair costs a few blocks per
// thread however large the files are.

#include "src/diff/input/equal_bytes.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "lib/xalloc.h"

namespace {

// Two blocks of this size per thread fit beside each other in a core's
// second-level cache.
constexpr size_t BLOCK = 256 * 1024;
// Mapped files are compared a 2 MiB page-cache folio at a time: the most
// that maps as one entry, and two per thread are all that is resident.
constexpr size_t MAPPED_BLOCK = 2 * 1024 * 1024;
// More threads than this gain nothing once the memory's bandwidth is used
// up, and would only take CPUs from whatever else runs.
constexpr int MOST_THREADS = 8;
// The workers need little more than a frame for pread and memcmp.
constexpr size_t WORKER_STACK = 256 * 1024;

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

struct window_scan {
  int desc[2];
  char const *memory[2];  // the files mapped, or null: read with pread
  size_t count;
  size_t window;
  size_t windows;
  size_t block;
  std::atomic<size_t> next;           // the next window to take
  std::atomic<size_t> first_unequal;  // the lowest window found unequal so far, or windows
};

struct worker {
  window_scan *scan;
  char *blocks[2];
  pthread_t thread;
};

// Reads COUNT bytes at AT of DESC into BUFFER; false when a read fails or
// the file ends first.
bool read_exactly(int desc, char *buffer, size_t count, size_t at) {
  while (count > 0) {
    ssize_t n = pread(desc, buffer, count, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buffer += n;
    count -= static_cast<size_t>(n);
    at += static_cast<size_t>(n);
  }
  return true;
}

// Reads the pages of the COUNT bytes at AT in; false when one cannot be
// read. A system without the call reads them as they are touched.
// REQUIRES: AT is on a page.
bool pages_in(char const *at, size_t count) {
  return madvise(const_cast<char *>(at), count, MADV_POPULATE_READ) == 0 || errno == EINVAL ||
         errno == ENOSYS;
}

void lower_first_unequal(window_scan *scan, size_t w) {
  size_t now = scan->first_unequal.load(std::memory_order_relaxed);
  while (w < now && !scan->first_unequal.compare_exchange_weak(now, w, std::memory_order_relaxed)) {
  }
}

// Whether window W reads back equal; also true when it was given up because
// a window before it is unequal, which settles the answer without it.
bool window_is_equal(worker *me, size_t w) {
  window_scan *scan = me->scan;
  size_t at = w * scan->window;
  size_t end = scan->count - at < scan->window ? scan->count : at + scan->window;
  while (at < end) {
    if (scan->first_unequal.load(std::memory_order_relaxed) < w) return true;
    size_t n = end - at < scan->block ? end - at : scan->block;
    if (scan->memory[0]) {
      if (!pages_in(scan->memory[0] + at, n) || !pages_in(scan->memory[1] + at, n) ||
          memcmp(scan->memory[0] + at, scan->memory[1] + at, n) != 0)
        return false;
      // Pages only read come back from the file if touched again.
      for (char const *m : scan->memory) madvise(const_cast<char *>(m) + at, n, MADV_DONTNEED);
    } else if (!read_exactly(scan->desc[0], me->blocks[0], n, at) ||
               !read_exactly(scan->desc[1], me->blocks[1], n, at) ||
               memcmp(me->blocks[0], me->blocks[1], n) != 0) {
      return false;
    }
    at += n;
  }
  return true;
}

void *scan_windows(void *arg) {
  worker *me = static_cast<worker *>(arg);
  window_scan *scan = me->scan;
  for (;;) {
    size_t w = scan->next.fetch_add(1, std::memory_order_relaxed);
    // Windows are taken in order, so once one past the lowest unequal one
    // comes up, no later one can matter.
    if (w >= scan->windows || w > scan->first_unequal.load(std::memory_order_relaxed))
      return nullptr;
    if (!window_is_equal(me, w)) lower_first_unequal(scan, w);
  }
}

// Blocks every signal that is not raised by the faulting thread itself, so
// that handlers of the others keep running on the main thread.
void block_asynchronous_signals(sigset_t *old) {
  sigset_t set;
  sigfillset(&set);
  for (int s : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&set, s);
  pthread_sigmask(SIG_SETMASK, &set, old);
}

}  // namespace

int comparison_threads(size_t count, size_t window) {
  size_t windows = count / window + (count % window != 0);
  int cpus = 1;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  int threads = cpus < MOST_THREADS ? cpus : MOST_THREADS;
  if (windows < static_cast<size_t>(threads)) threads = static_cast<int>(windows);
  return threads > 0 ? threads : 1;
}

namespace {

// Shares the windows of SCAN among THREADS threads, the caller one of them;
// returns the first unequal one.
size_t scan_windows_on_threads(window_scan *scan, int threads) {
  scan->windows = scan->count / scan->window + (scan->count % scan->window != 0);
  scan->next.store(0);
  scan->first_unequal.store(scan->windows);
  if (scan->windows == 0) return 0;
  if (static_cast<size_t>(threads) > scan->windows) threads = static_cast<int>(scan->windows);

  // Every block in one page-aligned allocation: the kernel copies into
  // page-aligned buffers fastest. (An int count of blocks of at most BLOCK
  // bytes cannot overflow the size.) Mapped files need none.
  char *blocks = nullptr;
  if (!scan->memory[0]) {
    void *memory;
    if (posix_memalign(&memory, 4096, 2 * static_cast<size_t>(threads) * scan->block) != 0)
      xalloc_die();
    blocks = static_cast<char *>(memory);
  }
  worker *workers = static_cast<worker *>(xnmalloc(threads, sizeof(worker)));
  for (int i = 0; i < threads; i++) {
    workers[i].scan = scan;
    workers[i].blocks[0] = blocks ? blocks + 2 * i * scan->block : nullptr;
    workers[i].blocks[1] = blocks ? blocks + (2 * i + 1) * scan->block : nullptr;
  }

  sigset_t old_mask;
  block_asynchronous_signals(&old_mask);
  pthread_attr_t attr;
  bool have_attr = pthread_attr_init(&attr) == 0;
  if (have_attr) pthread_attr_setstacksize(&attr, WORKER_STACK);
  // Threads that cannot be started leave their share to the others.
  int started = 1;
  while (started < threads && pthread_create(&workers[started].thread, have_attr ? &attr : nullptr,
                                             scan_windows, &workers[started]) == 0)
    started++;
  if (have_attr) pthread_attr_destroy(&attr);
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);

  scan_windows(&workers[0]);
  for (int i = 1; i < started; i++) pthread_join(workers[i].thread, nullptr);
  free(workers);
  free(blocks);
  return scan->first_unequal.load();
}

}  // namespace

size_t first_unequal_window(int a, int b, size_t count, size_t window, int threads) {
  window_scan scan;
  scan.desc[0] = a;
  scan.desc[1] = b;
  scan.memory[0] = scan.memory[1] = nullptr;
  scan.count = count;
  scan.window = window;
  scan.block = window < BLOCK ? window : BLOCK;
  return scan_windows_on_threads(&scan, threads);
}

size_t first_unequal_window_mapped(char const *a, char const *b, size_t count, size_t window,
                                   int threads) {
  window_scan scan;
  scan.desc[0] = scan.desc[1] = -1;
  scan.memory[0] = a;
  scan.memory[1] = b;
  scan.count = count;
  scan.window = window;
  scan.block = window < MAPPED_BLOCK ? window : MAPPED_BLOCK;
  return scan_windows_on_threads(&scan, threads);
}
