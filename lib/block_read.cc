// Reading whole blocks, and buffer sizes that suit two inputs.
#include "lib/block_read.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>

// The most one read moves on Linux, whatever is asked for.
constexpr size_t READ_MOST = 0x7ffff000;

static size_t read_blocks(int fd, char *buffer, size_t count, bool short_is_end) {
  char *cursor = buffer;
  char *end = buffer + count;
  size_t cap = INT64_MAX;
  while (cursor < end) {
    size_t request = static_cast<size_t>(end - cursor);
    if (request > cap) request = cap;
    ssize_t n = read(fd, cursor, request);
    if (n > 0) {
      cursor += n;
      if (short_is_end && static_cast<size_t>(n) < request && request <= READ_MOST) break;
    } else if (n == 0) {
      break;
    } else if (errno == EINVAL && request > INT32_MAX) {
      // Some systems refuse requests beyond 2 GiB; retry smaller.
      cap = INT32_MAX;
    } else {
      return SIZE_FAILURE;
    }
  }
  return static_cast<size_t>(cursor - buffer);
}

size_t block_read(int fd, char *buffer, size_t count) {
  return read_blocks(fd, buffer, count, false);
}

size_t stored_block_read(int fd, char *buffer, size_t count) {
  return read_blocks(fd, buffer, count, true);
}

size_t buffer_lcm(size_t a, size_t b, size_t limit) {
  if (a == 0) return b ? b : 8192;
  if (b == 0) return a;
  size_t m = a, n = b;
  while (n != 0) {
    size_t r = m % n;
    m = n;
    n = r;
  }
  size_t lcm = (a / m) * b;
  return (lcm <= limit && lcm / b == a / m) ? lcm : a;
}
