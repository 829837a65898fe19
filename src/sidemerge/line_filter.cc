// Line-by-line reading of the diff stream and the two input files in
// 64 KiB blocks. A newline sentinel after the valid bytes stops every line
// search, and a line longer than a block is passed on piece by piece, so no
// line is ever held whole.
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#ifdef __x86_64__
#include <immintrin.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "lib/system.h"
#include "lib/xalloc.h"
#include "src/sidemerge/fatal.h"
#include "src/sidemerge/line_filter.h"
#include "src/sidemerge/signals.h"
#include "src/sidemerge/streams.h"
#include "src/sidemerge/test_hooks.h"

bool baseline_newline_count;

void lf_init(line_filter *lf, FILE *input) {
  lf->input = input;
  lf->buffer = static_cast<char *>(xmalloc(LF_BLOCK + 1));
  lf->position = lf->limit = lf->buffer;
  *lf->limit = '\n';
}

void lf_free(line_filter *lf) {
  free(lf->buffer);
  lf->buffer = lf->position = lf->limit = nullptr;
}

size_t lf_refill(line_filter *lf) {
  // Whatever has arrived is taken at once: a pipe's reader need not wait
  // for a whole block, and a signal ends the wait.
  ssize_t got;
  checksigs();
  while ((got = read(fileno(lf->input), lf->buffer, LF_BLOCK)) < 0) {
    if (errno != EINTR) pfatal_with_name(_("read failed"));
    checksigs();
  }
  lf->position = lf->buffer;
  lf->limit = lf->buffer + got;
  *lf->limit = '\n';
  checksigs();
  return got;
}

#ifdef __SSE2__
// The bits set in BITS. Without a popcount instruction in the baseline
// instruction set the builtin is a library call, which the newline count
// of every 64 bytes cannot afford.
static inline int bits_set(uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555u;
  bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
  bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((bits * 0x0101010101010101u) >> 56);
}
#endif

// What is left of pass_newlines after the 64-byte steps: line by line.
static char *pass_remaining_newlines(char *p, char *limit, lin *lines, lin wanted) {
  for (; wanted > 0; wanted--) {
    char *end = static_cast<char *>(memchr(p, '\n', limit - p));
    if (!end) {
      *lines = wanted;
      return limit;
    }
    p = end + 1;
  }
  *lines = 0;
  return p;
}

// In FOUND, the newlines of the 64 bytes at P, the place just past the
// WANTED-th one.
// REQUIRES: FOUND has at least WANTED bits set.
static inline char *past_newline(char *p, uint64_t found, lin wanted) {
  for (; wanted > 1; wanted--) found &= found - 1;
  return p + __builtin_ctzll(found) + 1;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define LW_NEWLINES_AVX2 1
// pass_newlines on processors with 32-byte compares (and a popcount
// instruction, which all of them have): half the steps of the baseline.
__attribute__((target("avx2,popcnt"))) static char *pass_newlines_avx2(char *p, char *limit,
                                                                       lin *lines) {
  lin wanted = *lines;
  __m256i const newline = _mm256_set1_epi8('\n');
  for (; limit - p >= 64; p += 64) {
    __m256i low = _mm256_loadu_si256(reinterpret_cast<__m256i const *>(p));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<__m256i const *>(p + 32));
    uint64_t found = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, newline))) |
                     static_cast<uint64_t>(static_cast<uint32_t>(
                         _mm256_movemask_epi8(_mm256_cmpeq_epi8(high, newline))))
                         << 32;
    lin count = __builtin_popcountll(found);
    if (count >= wanted) {
      *lines = 0;
      return past_newline(p, found, wanted);
    }
    wanted -= count;
  }
  return pass_remaining_newlines(p, limit, lines, wanted);
}
#endif

// The end of the *LINES-th line from P (just past its newline) when it ends
// before LIMIT; else LIMIT. Takes the newlines passed off *LINES. Most lines
// are short, so newlines are counted 64 bytes at a time rather than looked
// for one by one.
static char *pass_newlines(char *p, char *limit, lin *lines) {
#ifdef LW_NEWLINES_AVX2
  static bool const wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  if (wide && !baseline_newline_count) return pass_newlines_avx2(p, limit, lines);
#endif
  lin wanted = *lines;
#ifdef __SSE2__
  __m128i const newline = _mm_set1_epi8('\n');
  for (; limit - p >= 64; p += 64) {
    uint64_t found = 0;
    for (int i = 0; i < 4; i++) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<__m128i const *>(p + 16 * i));
      uint64_t bits = static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline)));
      found |= bits << (16 * i);
    }
    lin count = bits_set(found);
    if (count >= wanted) {
      *lines = 0;
      return past_newline(p, found, wanted);
    }
    wanted -= count;
  }
#endif
  return pass_remaining_newlines(p, limit, lines, wanted);
}

// Passes LINES lines through, writing them to OUTPUT when it is not null:
// one write for each block's worth of lines, however short they are.
// Returns false when the input ended inside the last line passed.
static bool lf_pass(line_filter *lf, lin lines, FILE *output) {
  bool complete = true;
  while (lines > 0) {
    char *start = lf->position;
    // At the limit the line goes on in the next block.
    char *end = pass_newlines(start, lf->limit, &lines);
    if (output) ck_fwrite(start, end - start, output);
    if (end != start) complete = end[-1] == '\n';
    lf->position = end;
    if (lines > 0 && lf_refill(lf) == 0) return complete;
  }
  return complete;
}

bool lf_copy(line_filter *lf, lin lines, FILE *output) { return lf_pass(lf, lines, output); }

void lf_skip(line_filter *lf, lin lines) { lf_pass(lf, lines, nullptr); }

int lf_peek(line_filter *lf) {
  if (lf->position == lf->limit && lf_refill(lf) == 0) return EOF;
  return static_cast<unsigned char>(*lf->position);
}

bool lf_copy_rest_of_line(line_filter *lf, FILE *output) {
  for (;;) {
    char *newline = static_cast<char *>(rawmemchr(lf->position, '\n'));
    char *end = newline < lf->limit ? newline + 1 : lf->limit;
    ck_fwrite(lf->position, end - lf->position, output);
    lf->position = end;
    if (newline < lf->limit) return true;
    if (lf_refill(lf) == 0) return false;
  }
}

int lf_snarf(line_filter *lf, char *buffer, size_t size) {
  size_t used = 0;
  for (;;) {
    char *start = lf->position;
    char *end = static_cast<char *>(rawmemchr(start, '\n'));
    size_t length = end - start;
    // Keep one byte for the NUL: a line of SIZE bytes or more does not fit.
    if (size - used <= length) return 0;
    memcpy(buffer + used, start, length);
    used += length;
    lf->position = end;
    if (end < lf->limit) {
      lf->position = end + 1;
      buffer[used] = '\0';
      return 1;
    }
    if (lf_refill(lf) == 0) return used ? 0 : -1;
  }
}
