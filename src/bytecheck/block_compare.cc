// Finding the first differing byte of two blocks a machine word at a time,
// optionally counting the newlines passed, and the printable form of a byte.
// Where the machine has 16-byte vector registers, equal stretches are passed
// over with those, and the differing byte is read off the comparison mask;
// where it also has 32-byte ones (checked at start-up), with those.
#include <cctype>
#include <cstring>

#include "src/bytecheck/bytecheck.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define LW_HAVE_WIDE_SCAN 1
#else
#define LW_HAVE_WIDE_SCAN 0
#endif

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

#ifdef __SSE2__

inline __m128i load_vector(char const *p) {
  return _mm_loadu_si128(reinterpret_cast<__m128i const *>(p));
}

// Bit I set when byte I of the two 16-byte vectors at P0 and P1 is equal.
inline uint64_t equal_mask(char const *p0, char const *p1) {
  return static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load_vector(p0), load_vector(p1))));
}

// Offset of the first difference; the scan looks at 64 bytes at a time.
inline size_t first_difference(char const *p0, char const *p1) {
  static_assert(64 <= COMPARE_OVERREAD);
  char const *start = p0;
  for (;; p0 += 64, p1 += 64) {
    __m128i e0 = _mm_cmpeq_epi8(load_vector(p0), load_vector(p1));
    __m128i e1 = _mm_cmpeq_epi8(load_vector(p0 + 16), load_vector(p1 + 16));
    __m128i e2 = _mm_cmpeq_epi8(load_vector(p0 + 32), load_vector(p1 + 32));
    __m128i e3 = _mm_cmpeq_epi8(load_vector(p0 + 48), load_vector(p1 + 48));
    __m128i all = _mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3));
    if (_mm_movemask_epi8(all) != 0xffff) break;
  }
  uint64_t equal = equal_mask(p0, p1) | equal_mask(p0 + 16, p1 + 16) << 16 |
                   equal_mask(p0 + 32, p1 + 32) << 32 | equal_mask(p0 + 48, p1 + 48) << 48;
  return static_cast<size_t>(p0 - start) + static_cast<size_t>(__builtin_ctzll(~equal));
}

// As first_difference, adding the newlines before the difference to *COUNT.
inline size_t first_difference_counting(char const *p0, char const *p1, int64_t *count) {
  __m128i const newline_vector = _mm_set1_epi8('\n');
  __m128i const zero = _mm_setzero_si128();
  char const *start = p0;
  for (;;) {
    // Per-lane counts: each round adds at most 2 to a lane, so 127 rounds
    // stay below 256.
    __m128i lanes = zero;
    int rounds = 0;
    for (; rounds < 127; rounds++, p0 += 32, p1 += 32) {
      __m128i a0 = load_vector(p0), a1 = load_vector(p0 + 16);
      __m128i e0 = _mm_cmpeq_epi8(a0, load_vector(p1));
      __m128i e1 = _mm_cmpeq_epi8(a1, load_vector(p1 + 16));
      if (_mm_movemask_epi8(_mm_and_si128(e0, e1)) != 0xffff) break;
      // A newline lane compares as all ones, that is -1.
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(a0, newline_vector));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(a1, newline_vector));
    }
    __m128i sums = _mm_sad_epu8(lanes, zero);
    *count += _mm_cvtsi128_si64(sums) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums));
    if (rounds < 127) break;
  }
  uint64_t equal = equal_mask(p0, p1) | equal_mask(p0 + 16, p1 + 16) << 16;
  int offset = __builtin_ctzll(~equal);
  uint64_t newline_bits =
      static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(load_vector(p0), newline_vector))) |
      static_cast<uint64_t>(static_cast<uint16_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(load_vector(p0 + 16), newline_vector))))
          << 16;
  // Only the newlines before the differing byte.
  *count += __builtin_popcountll(newline_bits & ((uint64_t{1} << offset) - 1));
  return static_cast<size_t>(p0 - start) + static_cast<size_t>(offset);
}

#endif

#if LW_HAVE_WIDE_SCAN

// The two scans above with 32-byte vectors: the scan is bound by its
// instruction count, so twice the width halves its share of a run.

__attribute__((target("avx2"))) inline __m256i load_wide(char const *p) {
  return _mm256_loadu_si256(reinterpret_cast<__m256i const *>(p));
}

// Bit I set when byte I of the two 64-byte stretches at P0 and P1 is equal.
__attribute__((target("avx2"))) inline uint64_t equal_mask_wide(char const *p0, char const *p1) {
  uint32_t low =
      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load_wide(p0), load_wide(p1))));
  uint32_t high = static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(load_wide(p0 + 32), load_wide(p1 + 32))));
  return low | static_cast<uint64_t>(high) << 32;
}

__attribute__((target("avx2"))) size_t first_difference_wide(char const *p0, char const *p1) {
  static_assert(64 <= COMPARE_OVERREAD);
  char const *start = p0;
  for (;; p0 += 64, p1 += 64) {
    __m256i e0 = _mm256_cmpeq_epi8(load_wide(p0), load_wide(p1));
    __m256i e1 = _mm256_cmpeq_epi8(load_wide(p0 + 32), load_wide(p1 + 32));
    if (_mm256_movemask_epi8(_mm256_and_si256(e0, e1)) != -1) break;
  }
  uint64_t equal = equal_mask_wide(p0, p1);
  return static_cast<size_t>(p0 - start) + static_cast<size_t>(__builtin_ctzll(~equal));
}

__attribute__((target("avx2"))) size_t first_difference_counting_wide(char const *p0,
                                                                      char const *p1,
                                                                      int64_t *count) {
  __m256i const newline_vector = _mm256_set1_epi8('\n');
  __m256i const zero = _mm256_setzero_si256();
  char const *start = p0;
  for (;;) {
    // Per-lane counts: each round adds at most 2 to a lane, so 127 rounds
    // stay below 256.
    __m256i lanes = zero;
    int rounds = 0;
    for (; rounds < 127; rounds++, p0 += 64, p1 += 64) {
      __m256i a0 = load_wide(p0), a1 = load_wide(p0 + 32);
      __m256i e0 = _mm256_cmpeq_epi8(a0, load_wide(p1));
      __m256i e1 = _mm256_cmpeq_epi8(a1, load_wide(p1 + 32));
      if (_mm256_movemask_epi8(_mm256_and_si256(e0, e1)) != -1) break;
      // A newline lane compares as all ones, that is -1.
      lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(a0, newline_vector));
      lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(a1, newline_vector));
    }
    __m256i sums = _mm256_sad_epu8(lanes, zero);
    __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
    *count += _mm_cvtsi128_si64(halves) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves));
    if (rounds < 127) break;
  }
  uint64_t equal = equal_mask_wide(p0, p1);
  int offset = __builtin_ctzll(~equal);
  uint32_t low =
      static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(load_wide(p0), newline_vector)));
  uint32_t high = static_cast<uint32_t>(
      _mm256_movemask_epi8(_mm256_cmpeq_epi8(load_wide(p0 + 32), newline_vector)));
  uint64_t newline_bits = low | static_cast<uint64_t>(high) << 32;
  // Only the newlines before the differing byte; OFFSET is at most 63.
  *count += __builtin_popcountll(newline_bits & ((uint64_t{1} << offset) - 1));
  return static_cast<size_t>(p0 - start) + static_cast<size_t>(offset);
}

bool machine_has_wide_vectors() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

#endif

}  // namespace

#if LW_HAVE_WIDE_SCAN
bool block_compare_wide = machine_has_wide_vectors();
#else
bool block_compare_wide = false;
#endif

size_t block_compare_words(void const *v0, void const *v1) {
  char const *p0 = static_cast<char const *>(v0);
  char const *p1 = static_cast<char const *>(v1);
  char const *start = p0;
  while (load(p0) == load(p1)) p0 += 8, p1 += 8;
  while (*p0 == *p1) p0++, p1++;
  return static_cast<size_t>(p0 - start);
}

size_t block_compare_and_count_words(void const *v0, void const *v1, int64_t *line_number) {
  char const *p0 = static_cast<char const *>(v0);
  char const *p1 = static_cast<char const *>(v1);
  int64_t count = 0;
  char const *start = p0;
  // Per-lane newline counts, summed before a lane can reach 256.
  for (bool equal = true; equal;) {
    uint64_t lanes = 0;
    for (int rounds = 0; rounds < 255; rounds++, p0 += 8, p1 += 8) {
      uint64_t w = load(p0);
      if (w != load(p1)) {
        equal = false;
        break;
      }
      lanes += newline_lanes(w);
    }
    count += sum_lanes(lanes);
  }
  for (; *p0 == *p1; p0++, p1++) count += *p0 == '\n';
  *line_number += count;
  return static_cast<size_t>(p0 - start);
}

size_t block_compare(void const *p0, void const *p1) {
#if LW_HAVE_WIDE_SCAN
  if (block_compare_wide)
    return first_difference_wide(static_cast<char const *>(p0), static_cast<char const *>(p1));
#endif
#ifdef __SSE2__
  return first_difference(static_cast<char const *>(p0), static_cast<char const *>(p1));
#else
  return block_compare_words(p0, p1);
#endif
}

size_t block_compare_and_count(void const *p0, void const *p1, int64_t *line_number) {
#if LW_HAVE_WIDE_SCAN
  if (block_compare_wide) {
    int64_t count = 0;
    size_t offset = first_difference_counting_wide(static_cast<char const *>(p0),
                                                   static_cast<char const *>(p1), &count);
    *line_number += count;
    return offset;
  }
#endif
#ifdef __SSE2__
  int64_t count = 0;
  size_t offset = first_difference_counting(static_cast<char const *>(p0),
                                            static_cast<char const *>(p1), &count);
  *line_number += count;
  return offset;
#else
  return block_compare_and_count_words(p0, p1, line_number);
#endif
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
