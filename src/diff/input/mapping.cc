// Private mappings of large input files. Their pages are read in by one
// call that reports a failure as a read would; a file that another process
// truncates later, or a page dropped under memory pressure that then fails
// to come back, makes the next access raise SIGBUS, and the handler here
// turns that into a diagnostic and status 2 instead of a crash.

#include "src/diff/input/mapping.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/progname.h"
#include "lib/system.h"
#include "lib/xalloc.h"
#include "src/diff/input/equal_bytes.h"
#include "src/diff/input/file_size.h"
#include "src/diff/input/input.h"
#include "src/diff/output/messages.h"

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

namespace {

// The live mappings, for the handler: it may read nothing that a lock
// guards, so each slot is claimed and released by one atomic store.
struct mapped_range {
  std::atomic<char const *> begin;
  size_t size;
  char const *name;
};
constexpr int RANGES = 64;
mapped_range ranges[RANGES];
char const *shrank_text;  // translated before any mapping exists

void write_text(char const *text) {
  size_t length = strlen(text);
  while (length > 0) {
    ssize_t n = write(STDERR_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

void bus_handler(int, siginfo_t *info, void *) {
  char const *address = static_cast<char const *>(info->si_addr);
  for (mapped_range &r : ranges) {
    char const *begin = r.begin.load(std::memory_order_acquire);
    if (begin && begin <= address && address < begin + r.size) {
      write_text(program_name ? program_name : "");
      write_text(": ");
      write_text(r.name);
      write_text(": ");
      write_text(shrank_text);
      write_text("\n");
      _exit(EXIT_TROUBLE);
    }
  }
  // Not ours: the default action runs when the access is repeated.
}

bool install_handler() {
  static bool installed;
  if (installed) return true;
  shrank_text = _("file shrank or failed while it was compared");
  struct sigaction act;
  memset(&act, 0, sizeof act);
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_ONSTACK;
  act.sa_sigaction = bus_handler;
  installed = sigaction(SIGBUS, &act, nullptr) == 0;
  return installed;
}

mapped_range *claim_range(char const *begin, size_t size, char const *name) {
  for (mapped_range &r : ranges) {
    if (r.begin.load(std::memory_order_relaxed)) continue;
    r.size = size;
    r.name = name;
    r.begin.store(begin, std::memory_order_release);
    return &r;
  }
  return nullptr;
}

void release_range(char const *begin) {
  for (mapped_range &r : ranges)
    if (r.begin.load(std::memory_order_relaxed) == begin) r.begin.store(nullptr);
}

size_t page_size() {
  static size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

bool map_file(input_file *file) {
  if (file->desc < 0 || file->never_map || !S_ISREG(file->stat.st_mode)) return false;
  size_t s = static_cast<size_t>(file->stat.st_size);
  if (file->stat.st_size < static_cast<off_t>(MAP_AT_LEAST) || !size_is_known(file)) return false;
  // Only a file read from its start: a mapping starts on a page.
  if (lseek(file->desc, 0, SEEK_CUR) != static_cast<off_t>(file->byte_count)) return false;
  if (!install_handler()) return false;

  size_t const page = page_size();
  // The room slurp would give it: the data, a newline, eight zero bytes and
  // a sentinel, in whole words.
  size_t room = (s & ~static_cast<size_t>(7)) + 16;
  size_t total = (room + page - 1) & ~(page - 1);
  size_t file_part = (s + page - 1) & ~(page - 1);
  // Anonymous pages first, then the file over their start: the pages past
  // the file's last one stay anonymous and writable, where a mapping of the
  // file alone would fault.
  void *whole = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (whole == MAP_FAILED) return false;
  char *buffer = static_cast<char *>(whole);
  if (!claim_range(buffer, total, file->name)) {
    munmap(whole, total);
    return false;
  }
  struct stat now;
  if (mmap(buffer, file_part, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, file->desc, 0) ==
          MAP_FAILED ||
      fstat(file->desc, &now) != 0 || now.st_size != file->stat.st_size) {
    // A file that changed size since its status was taken is read instead,
    // to wherever it now ends.
    release_range(buffer);
    munmap(whole, total);
    return false;
  }
  free(file->buffer);
  file->buffer = buffer;
  file->buffer_size = room;
  file->mapped_size = total;
  file->mapping_read = false;
  file->byte_count = s;
  file->at_eof = true;
  return true;
}

// Reads the pages of [AT, AT + COUNT) of BUFFER in; false, with errno set,
// when one of them cannot be read. A system without the call reads them as
// they are touched.
static bool read_pages_in(char *buffer, size_t at, size_t count) {
  size_t const page = page_size();
  size_t begin = at & ~(page - 1);
  if (madvise(buffer + begin, at + count - begin, MADV_POPULATE_READ) == 0) return true;
  return errno == EINVAL || errno == ENOSYS;
}

// A mapped FILE whose pages could not be read in, with errno telling why:
// reported as a failed read, and left empty.
static void fail_mapping(input_file *file) {
  int e = errno;
  release_buffer(file);
  file->buffer_size = 16;
  file->buffer = static_cast<char *>(xmalloc(file->buffer_size));
  file->byte_count = 0;
  file->read_error = e;
  file->at_eof = true;
  errno = e;
  perror_with_name(file->name);
}

void fault_in_mapping(input_file *file) {
  if (!file->mapped_size || file->mapping_read) return;
  file->mapping_read = true;
  if (!read_pages_in(file->buffer, 0, file->byte_count)) fail_mapping(file);
}

void release_buffer(input_file *file) {
  if (file->mapped_size) {
    release_range(file->buffer);
    munmap(file->buffer, file->mapped_size);
    file->mapped_size = 0;
  } else {
    free(file->buffer);
  }
  file->buffer = nullptr;
}

// A second mapping of the first COUNT bytes of FILE, read only, that starts
// on a 2 MiB boundary: where the page cache holds the file in folios of
// that size, each is then mapped as one entry, and compared where it lies.
// Watched like the first one. Null when the system says no.
static char *map_aligned(input_file const *file, size_t count, size_t *length) {
  size_t const align = 2 * 1024 * 1024;
  size_t const page = page_size();
  *length = (count + page - 1) & ~(page - 1);
  void *room =
      mmap(nullptr, *length + align, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return nullptr;
  char *begin = static_cast<char *>(room);
  char *at = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(begin) + align - 1) &
                                      ~static_cast<uintptr_t>(align - 1));
  // The room around the mapping goes back at once.
  if (at != begin) munmap(begin, at - begin);
  if (begin + *length + align != at + *length)
    munmap(at + *length, begin + *length + align - (at + *length));
  if (mmap(at, *length, PROT_READ, MAP_PRIVATE | MAP_FIXED, file->desc, 0) == MAP_FAILED ||
      !claim_range(at, *length, file->name)) {
    munmap(at, *length);
    return nullptr;
  }
  return at;
}

static void unmap_aligned(char *at, size_t length) {
  release_range(at);
  munmap(at, length);
}

// The first window of WINDOW bytes of two large mapped sides that is not
// equal, found on several threads: through mappings of their own that
// compare whole folios in place, else with pread.
static size_t first_unequal_window_of(input_file *a, input_file *b, size_t count, size_t window) {
  int threads = comparison_threads(count, window);
  size_t length[2];
  char *view[2] = {map_aligned(a, count, &length[0]), map_aligned(b, count, &length[1])};
  size_t w = view[0] && view[1]
                 ? first_unequal_window_mapped(view[0], view[1], count, window, threads)
                 : first_unequal_window(a->desc, b->desc, count, window, threads);
  for (int i = 0; i < 2; i++)
    if (view[i]) unmap_aligned(view[i], length[i]);
  return w;
}

bool same_contents(input_file *a, input_file *b, size_t count) {
  size_t const window = 4 * 1024 * 1024;
  size_t from = 0;
  // Mapped sides belong to a run of one pair, which has the CPUs to itself.
  if (a->mapped_size && b->mapped_size && count >= THREADS_FROM) {
    size_t windows = count / window + (count % window != 0);
    size_t w = first_unequal_window_of(a, b, count, window);
    if (w == windows) return true;
    // Every window before it is equal; this one and those after are read
    // again as before, so that a difference and a failing page come out in
    // the order one thread meets them, and only this thread reports.
    from = w * window;
  }
  for (size_t at = from; at < count; at += window) {
    size_t n = count - at < window ? count - at : window;
    for (input_file *side : {a, b}) {
      if (side->mapped_size && !read_pages_in(side->buffer, at, n)) {
        fail_mapping(side);
        return false;
      }
    }
    if (memcmp(a->buffer + at, b->buffer + at, n) != 0) return false;
    // Pages that were only read come back from the file if touched again.
    if (a->mapped_size) madvise(a->buffer + at, n, MADV_DONTNEED);
    if (b->mapped_size) madvise(b->buffer + at, n, MADV_DONTNEED);
  }
  return true;
}
