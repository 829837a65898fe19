// The common prefix and suffix of a pair read whole, which are never hashed,
// and the line tables with the prefix lines kept for context.

#include "src/diff/lines/lines.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "lib/xalloc.h"
#include "src/diff/diff.h"
#include "src/diff/lines/line_tables.h"

typedef uint64_t word;

lin guess_lines(lin lines, size_t bytes, size_t size) {
  size_t per_line = lines < 10 ? 32 : bytes / (lines - 1);
  if (per_line == 0) per_line = 1;
  size_t guess = size / per_line;
  if (guess < 1) guess = 1;
  size_t const most = INT64_MAX / 17 - 5;
  if (guess > most) guess = most;
  return static_cast<lin>(guess) + 5;
}

void drop_read_pages(input_file const *file, char const *from, char const *to) {
  if (!file->mapped_size) return;
  static uintptr_t const page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t base = reinterpret_cast<uintptr_t>(file->buffer);
  uintptr_t begin = std::max(reinterpret_cast<uintptr_t>(from), base);
  uintptr_t end = std::min(reinterpret_cast<uintptr_t>(to), base + file->unwritten_bytes);
  begin = (begin + page - 1) & ~(page - 1);
  end &= ~(page - 1);
  if (begin < end) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_DONTNEED);
}

void grow_line_tables(input_file *file) {
  lin capacity = file->line_capacity, base = file->line_starts_base;
  if (capacity >= INT64_MAX / 3) xalloc_die();
  lin grown = 2 * capacity - base;
  if (grown >= INT64_MAX / 8 || grown - base >= INT64_MAX / 8) xalloc_die();
  char const **block = file->line_starts + base;
  block = static_cast<char const **>(xnrealloc(block, grown - base, sizeof *block));
  file->line_starts = block - base;
  file->line_class = xnrealloc(file->line_class, grown, class_size(file));
  file->line_capacity = grown;
}

// Offset of the first byte where the two buffers differ. REQUIRES: a
// sentinel makes them differ within the shorter side's data plus one byte,
// and whole words past that byte are allocated.
static size_t first_difference(char const *a, char const *b) {
  size_t i = 0;
  for (;;) {
    word wa, wb;
    memcpy(&wa, a + i, sizeof wa);
    memcpy(&wb, b + i, sizeof wb);
    if (wa != wb) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      return i + __builtin_ctzll(wa ^ wb) / 8;
#else
      while (a[i] == b[i]) i++;
      return i;
#endif
    }
    i += sizeof(word);
  }
}

// Steps A and B back while the bytes before them agree, but no further than
// A_LIMIT on side A; returns how far they went.
static size_t common_tail(char const *a, char const *a_limit, char const *b) {
  char const *start = a;
  while (static_cast<size_t>(a - a_limit) >= sizeof(word)) {
    word wa, wb;
    memcpy(&wa, a - sizeof wa, sizeof wa);
    memcpy(&wb, b - sizeof wb, sizeof wb);
    if (wa != wb) break;
    a -= sizeof(word);
    b -= sizeof(word);
  }
  while (a != a_limit && a[-1] == b[-1]) a--, b--;
  return start - a;
}

// The common prefix, ending on a line start horizon_lines lines before the
// first difference.
static void find_prefix(input_file sides[2], compare_options const *options) {
  char *buf0 = sides[0].buffer, *buf1 = sides[1].buffer;
  size_t b0 = sides[0].byte_count, b1 = sides[1].byte_count;
  size_t p;
  if (buf0 == buf1) {
    p = b0;
  } else {
    // The complemented byte stops the scan at the shorter side's end.
    if (b0 < b1)
      buf0[b0] = ~buf1[b0];
    else
      buf1[b1] = ~buf0[b1];
    p = first_difference(buf0, buf1);
    if (!options->ed_like) {
      size_t e0 = b0 - sides[0].missing_newline, e1 = b1 - sides[1].missing_newline;
      // An appended newline never counts as common.
      if ((p > e0) != (p > e1)) p--;
    }
  }
  for (lin counter = options->horizon_lines; p != 0; p--) {
    if (buf0[p - 1] == '\n') {
      if (counter == 0) break;
      counter--;
    }
  }
  sides[0].prefix_end = buf0 + p;
  sides[1].prefix_end = buf1 + p;
}

// The common suffix, starting on a line start horizon_lines lines after the
// last difference; it never overlaps the prefix.
static void find_suffix(input_file sides[2], compare_options const *options) {
  char const *end0 = sides[0].buffer + sides[0].byte_count;
  char const *end1 = sides[1].buffer + sides[1].byte_count;
  if (!options->ed_like && sides[0].missing_newline != sides[1].missing_newline) {
    sides[0].suffix_begin = end0;
    sides[1].suffix_begin = end1;
    return;
  }
  size_t b0 = sides[0].byte_count, b1 = sides[1].byte_count;
  char const *limit0 = sides[0].prefix_end + (b0 > b1 ? b0 - b1 : 0);
  size_t tail = common_tail(end0, limit0, end1);
  char const *p0 = end0 - tail, *p1 = end1 - tail;
  bool at_line_start =
      (p0 == sides[0].buffer || p0[-1] == '\n') && (p1 == sides[1].buffer || p1[-1] == '\n');
  uint64_t lines = static_cast<uint64_t>(options->horizon_lines) + !at_line_start;
  for (; lines != 0 && p0 != end0; lines--) {
    char const *next = static_cast<char const *>(memchr(p0, '\n', end0 - p0)) + 1;
    p1 += next - p0;
    p0 = next;
  }
  sides[0].suffix_begin = p0;
  sides[1].suffix_begin = p1;
}

void find_identical_ends(input_file sides[2], compare_options const *options) {
  find_prefix(sides, options);
  find_suffix(sides, options);
  lin const context = options->context;

  char const *buf0 = sides[0].buffer, *buf1 = sides[1].buffer;
  size_t b0 = sides[0].byte_count;
  size_t prefix_bytes = sides[0].prefix_end - buf0;
  size_t middle0 = sides[0].suffix_begin - sides[0].prefix_end;
  size_t middle1 = sides[1].suffix_begin - sides[1].prefix_end;
  size_t suffix0 = buf0 + b0 - sides[0].suffix_begin;
  size_t suffix1 = buf1 + sides[1].byte_count - sides[1].suffix_begin;

  // Only the prefix lines that can be printed as context are kept when
  // nothing else reads the prefix: a ring of r entries records them.
  lin ring = 0, capacity0;
  if (options->only_hunks_shown && !options->function_lines && context < INT64_MAX / 4 &&
      static_cast<uint64_t>(context) < b0) {
    ring = 1;
    while (ring <= context) ring *= 2;
    capacity0 = ring + guess_lines(0, 0, middle0) + std::min(context, guess_lines(0, 0, suffix0));
  } else {
    capacity0 = guess_lines(0, 0, b0);
  }
  char const **table0 = static_cast<char const **>(xnmalloc(capacity0, sizeof *table0));
  lin count = 0;
  for (char const *p = buf0; p < sides[0].prefix_end; count++) {
    if (ring) {
      table0[count & (ring - 1)] = p;
    } else {
      if (count == capacity0) {
        if (capacity0 >= INT64_MAX / 16) xalloc_die();
        capacity0 *= 2;
        table0 = static_cast<char const **>(xnrealloc(table0, capacity0, sizeof *table0));
      }
      table0[count] = p;
    }
    p = static_cast<char const *>(rawmemchr(p, '\n')) + 1;
  }
  lin retained = ring ? std::min(context, count) : count;

  lin capacity1 = retained;
  lin parts[2] = {guess_lines(count, prefix_bytes, middle1),
                  std::min(context, guess_lines(count, prefix_bytes, suffix1))};
  for (lin part : parts)
    if (__builtin_add_overflow(capacity1, part, &capacity1)) xalloc_die();
  if (capacity1 >= INT64_MAX / 8) xalloc_die();
  char const **table1 = static_cast<char const **>(xnmalloc(capacity1, sizeof *table1));

  if (ring && count > retained) {
    // Put the last RETAINED ring entries, oldest first, at the front.
    char const **oldest =
        static_cast<char const **>(xnmalloc(retained ? retained : 1, sizeof *oldest));
    for (lin k = 0; k < retained; k++) oldest[k] = table0[(count - retained + k) & (ring - 1)];
    memcpy(table0, oldest, retained * sizeof *oldest);
    free(oldest);
  }
  char const *const *kept = table0 + (ring ? 0 : count - retained);
  for (lin k = 0; k < retained; k++) table1[k] = buf1 + (kept[k] - buf0);

  sides[0].line_starts = table0 + (ring ? retained : count);
  sides[0].line_capacity = capacity0 - (ring ? retained : count);
  sides[1].line_starts = table1 + retained;
  sides[1].line_capacity = capacity1 - retained;
  for (int f = 0; f < 2; f++) {
    sides[f].line_starts_base = -retained;
    sides[f].prefix_lines = count;
  }
}
