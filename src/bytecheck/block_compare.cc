// Finding the first differing byte of two blocks a machine word at a time,
// optionally counting the newlines passed, and the printable form of a byte.
#include <cctype>
#include <cstring>

#include "src/bytecheck/bytecheck.h"

namespace {

constexpr uint64_t ones = 0x0101010101010101;
constexpr uint64_t low7 = 0x7f7f7f7f7f7f7f7f;
constexpr uint64_t newlines = ones * '\n';

// Unaligned word load; compiles to a plain move.
inline uint64_t load(char const *p) {
  uint64_t w;
  memcpy(&w, p, sizeof w);
  return w;
}

// One in each byte lane of W that holds a newline, zero elsewhere.
inline uint64_t newline_lanes(uint64_t w) {
  uint64_t x = w ^ newlines;
  // The high bit of a lane is set when any bit of the lane is; adding 0x7f
  // to the low seven bits cannot carry into the next lane.
  uint64_t nonzero = ((x & low7) + low7) | x;
  return (~nonzero >> 7) & ones;
}

// Sum of the eight byte lanes of W.
inline uint64_t sum_lanes(uint64_t w) {
  uint64_t pairs = (w & 0x00ff00ff00ff00ff) + ((w >> 8) & 0x00ff00ff00ff00ff);
  return (pairs * 0x0001000100010001) >> 48;
}

// Bytes of four words at once; a group is read only when it might be equal.
constexpr size_t group = 4 * sizeof(uint64_t);
static_assert(group <= COMPARE_OVERREAD);

inline bool group_equal(char const *p0, char const *p1) {
  return ((load(p0) ^ load(p1)) | (load(p0 + 8) ^ load(p1 + 8)) |
          (load(p0 + 16) ^ load(p1 + 16)) | (load(p0 + 24) ^ load(p1 + 24))) == 0;
}

}  // namespace

size_t block_compare(void const *v0, void const *v1) {
  char const *p0 = static_cast<char const *>(v0);
  char const *p1 = static_cast<char const *>(v1);
  char const *start = p0;
  while (group_equal(p0, p1)) p0 += group, p1 += group;
  while (load(p0) == load(p1)) p0 += 8, p1 += 8;
  while (*p0 == *p1) p0++, p1++;
  return static_cast<size_t>(p0 - start);
}

size_t block_compare_and_count(void const *v0, void const *v1, int64_t *line_number) {
  char const *p0 = static_cast<char const *>(v0);
  char const *p1 = static_cast<char const *>(v1);
  char const *start = p0;
  int64_t count = 0;
  // Per-lane newline counts; each round adds at most 4 to a lane, so 63
  // rounds stay below 256.
  for (;;) {
    uint64_t lanes = 0;
    int rounds = 0;
    while (rounds < 63 && group_equal(p0, p1)) {
      lanes += newline_lanes(load(p0)) + newline_lanes(load(p0 + 8)) +
               newline_lanes(load(p0 + 16)) + newline_lanes(load(p0 + 24));
      p0 += group, p1 += group;
      rounds++;
    }
    count += sum_lanes(lanes);
    if (rounds < 63) break;
  }
  for (uint64_t w; (w = load(p0)) == load(p1); p0 += 8, p1 += 8)
    count += sum_lanes(newline_lanes(w));
  for (; *p0 == *p1; p0++, p1++) count += *p0 == '\n';
  *line_number += count;
  return static_cast<size_t>(p0 - start);
}

void sprintc(char *buf, unsigned char c) {
  if (isprint(c)) {
    buf[0] = static_cast<char>(c);
    buf[1] = '\0';
    return;
  }
  char *p = buf;
  if (c >= 128) {
    *p++ = 'M';
    *p++ = '-';
    c -= 128;
  }
  if (c < 32) {
    *p++ = '^';
    *p++ = static_cast<char>(c + 64);
  } else if (c == 127) {
    *p++ = '^';
    *p++ = '?';
  } else {
    *p++ = static_cast<char>(c);
  }
  *p = '\0';
}
