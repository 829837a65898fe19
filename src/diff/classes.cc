// Equivalence classes of lines: every middle line of both sides is hashed
// under the ignore options and given the number of the first line it
// equals, so that the engine compares numbers instead of text.
#include <cstdint>

#include "lib/xalloc.h"
#include "src/diff/diff.h"
#include "src/diff/line_tables.h"
#include "src/diff/lines.h"

namespace {

struct equiv_class {
  lin chain_next;          // next class in the bucket; 0 ends the chain
  uint64_t hash_value;     // hash of first_line
  char const *first_line;  // the first line seen of the class
  size_t line_length;      // its length without the newline
};

// Live only during read_lines. Entry 0 of equivs is not a class.
equiv_class *equivs;
lin equivs_index;
lin equivs_alloc;
// buckets[-1] holds incomplete last lines, which never equal a whole line.
lin *buckets;
uint64_t nbuckets;

// Entry i: 2^i less the largest prime below 2^i.
unsigned char const prime_offset[64] = {
    0,  0,  1,  1,   3,  1,  3,  1,   5,  3,   3,  9,  3,  1,  3,  19, 15, 1, 5,  1,  3,  9,
    3,  15, 3,  39,  5,  39, 57, 3,   35, 1,   5,  9,  41, 31, 5,  25, 45, 7, 87, 21, 11, 57,
    17, 55, 21, 115, 59, 81, 27, 129, 47, 111, 33, 55, 5,  13, 27, 55, 93, 1, 57, 25};

inline uint64_t step(uint64_t h, unsigned char c) { return ((h << 7) | (h >> 57)) + c; }

// One hasher per white-space mode; each reads a line at P, leaves P past
// its newline and returns the hash. FOLD maps letters to lower case.
template <bool fold>
struct exact_hash {
  static uint64_t hash(char const *&p, byte_tables const &t) {
    unsigned char const *s = reinterpret_cast<unsigned char const *>(p);
    uint64_t h = 0;
    for (unsigned char c; (c = *s++) != '\n';) h = step(h, fold ? t.lower[c] : c);
    p = reinterpret_cast<char const *>(s);
    return h;
  }
};

template <bool fold>
struct all_space_hash {
  static uint64_t hash(char const *&p, byte_tables const &t) {
    unsigned char const *s = reinterpret_cast<unsigned char const *>(p);
    uint64_t h = 0;
    for (unsigned char c; (c = *s++) != '\n';)
      if (!t.space[c]) h = step(h, fold ? t.lower[c] : c);
    p = reinterpret_cast<char const *>(s);
    return h;
  }
};

template <bool fold>
struct space_change_hash {
  static uint64_t hash(char const *&p, byte_tables const &t) {
    unsigned char const *s = reinterpret_cast<unsigned char const *>(p);
    uint64_t h = 0;
    for (;;) {
      unsigned char c = *s++;
      if (t.space[c]) {
        // A run of white space counts as one space, unless it ends the line.
        while (c != '\n' && t.space[c]) c = *s++;
        if (c == '\n') break;
        h = step(h, fold ? t.lower[static_cast<unsigned char>(' ')] : ' ');
      }
      h = step(h, fold ? t.lower[c] : c);
    }
    p = reinterpret_cast<char const *>(s);
    return h;
  }
};

// Blank runs up to this many columns are hashed a space at a time.
constexpr uint64_t WIDE_BLANK_RUN = 256;

template <bool expand, bool trailing, bool fold>
struct column_hash {
  static uint64_t hash(char const *&p, byte_tables const &t) {
    unsigned char const *s = reinterpret_cast<unsigned char const *>(p);
    // Bytes before this one are known to be followed by a non-space byte,
    // so each run is scanned once, not once per byte.
    unsigned char const *not_trailing = s;
    uint64_t h = 0, column = 0;
    for (;;) {
      unsigned char c = *s;
      if (c == '\n') break;
      if (trailing && t.space[c] && s >= not_trailing) {
        unsigned char const *q = s + 1;
        while (*q != '\n' && t.space[*q]) q++;
        if (*q == '\n') {
          s = q;
          break;
        }
        not_trailing = q;
      }
      s++;
      unsigned char v = fold ? t.lower[c] : c;
      if (!expand) {
        h = step(h, v);
        continue;
      }
      switch (c) {
        case '\b':
          h = step(h, v);
          column -= column != 0;
          break;
        case ' ':
        case '\t': {
          // A run of blanks contributes one space per column it spans. Runs
          // that lines_differ finds equal span the same width, so a wide
          // run may be hashed by its width instead: a huge tab size then
          // costs no more than a small one.
          uint64_t width = 0;
          for (s--; *s == ' ' || *s == '\t'; s++) {
            uint64_t n = *s == ' ' ? 1 : settings.tabsize - column % settings.tabsize;
            column = column + n < column ? 0 : column + n;
            width += n;
          }
          unsigned char blank = fold ? t.lower[static_cast<unsigned char>(' ')] : ' ';
          if (width <= WIDE_BLANK_RUN) {
            for (uint64_t k = 0; k < width; k++) h = step(h, blank);
          } else {
            h = step(h, blank);
            for (int shift = 0; shift < 64; shift += 8) h = step(h, width >> shift & 0xff);
            h = step(h, blank);
          }
          break;
        }
        case '\r':
          h = step(h, v);
          column = 0;
          break;
        default:
          h = step(h, v);
          column++;
      }
    }
    p = reinterpret_cast<char const *>(s + 1);
    return h;
  }
};

void grow_equivs() {
  if (equivs_alloc >= INT64_MAX / 64 / 2) xalloc_die();
  equivs_alloc *= 2;
  equivs = static_cast<equiv_class *>(xnrealloc(equivs, equivs_alloc, sizeof *equivs));
  advise_huge_pages(equivs, equivs_alloc * sizeof *equivs);
}

// Lines are hashed a batch at a time and their buckets, classes and first
// lines prefetched before the batch is classified in order: the class table
// is far larger than the caches, and this lets the misses overlap.
constexpr int BATCH = 32;

struct pending_line {
  char const *start;
  size_t length;
  uint64_t hash;
  lin *bucket;
};

template <typename hasher>
void hash_middle_lines(input_file *file) {
  byte_tables const &t = locale_bytes();
  char const *p = file->prefix_end, *end = file->suffix_begin;
  char const *data_end = file->buffer + file->byte_count;
  bool incomplete_apart =
      file->missing_newline && !ed_like_style() &&
      (settings.ignore_white_space == WS_EXACT || settings.ignore_white_space == WS_TAB_EXPANSION);
  bool check_equal_length = settings.ignore_white_space != WS_EXACT || settings.ignore_case;
  bool check_other_length = settings.ignore_white_space != WS_EXACT;
  lin i = 0;
  pending_line batch[BATCH];
  while (p < end) {
    int n = 0;
    for (; n < BATCH && p < end; n++) {
      pending_line &l = batch[n];
      l.start = p;
      l.hash = hasher::hash(p, t);
      l.length = p - l.start - 1;
      l.bucket = incomplete_apart && p == data_end ? buckets - 1 : buckets + l.hash % nbuckets;
      __builtin_prefetch(l.bucket);
    }
    for (int b = 0; b < n; b++) __builtin_prefetch(&equivs[*batch[b].bucket]);
    for (int b = 0; b < n; b++) __builtin_prefetch(equivs[*batch[b].bucket].first_line);

    while (file->line_capacity - i < n) grow_line_tables(file);
    char const **starts = file->line_starts;
    lin *classes = file->line_class;
    for (int b = 0; b < n; b++) {
      pending_line const &l = batch[b];
      // The bucket is read again here: an earlier line of the batch may
      // have started a class in it.
      lin k = *l.bucket;
      for (; k != 0; k = equivs[k].chain_next) {
        equiv_class const &e = equivs[k];
        if (e.hash_value != l.hash) continue;
        if (e.line_length == l.length) {
          if (memcmp(e.first_line, l.start, l.length) == 0) break;
          if (check_equal_length && !lines_differ(e.first_line, l.start)) break;
        } else if (check_other_length && !lines_differ(e.first_line, l.start)) {
          break;
        }
      }
      if (k == 0) {
        if (equivs_index == equivs_alloc) grow_equivs();
        k = equivs_index++;
        equivs[k] = equiv_class{*l.bucket, l.hash, l.start, l.length};
        *l.bucket = k;
      }
      starts[i] = l.start;
      classes[i] = k;
      i++;
    }
  }
  file->middle_lines = i;
}

template <template <bool> class hasher>
void hash_folded_or_not(input_file *file) {
  if (settings.ignore_case)
    hash_middle_lines<hasher<true>>(file);
  else
    hash_middle_lines<hasher<false>>(file);
}

template <bool expand, bool trailing>
void hash_by_columns(input_file *file) {
  if (settings.ignore_case)
    hash_middle_lines<column_hash<expand, trailing, true>>(file);
  else
    hash_middle_lines<column_hash<expand, trailing, false>>(file);
}

// The lines after the middle that output may show, and the closing entry.
void record_trailing_lines(input_file *file) {
  char const *p = file->suffix_begin, *end = file->buffer + file->byte_count;
  lin i = file->middle_lines;
  for (lin j = 0;; j++, i++) {
    if (i == file->line_capacity) grow_line_tables(file);
    file->line_starts[i] = p;
    if (p == end) {
      // The last line ends before the newline that was appended to it.
      if (file->missing_newline && !ed_like_style()) file->line_starts[i]--;
      break;
    }
    if (j == settings.context && settings.no_diff_means_no_output) break;
    p = static_cast<char const *>(memchr(p, '\n', end - p)) + 1;
  }
  file->valid_lines = i;
}

}  // namespace

void find_and_hash_each_line(input_file *file) {
  file->line_class =
      static_cast<lin *>(xnmalloc(file->line_capacity ? file->line_capacity : 1, sizeof(lin)));
  advise_huge_pages(file->line_class, file->line_capacity * sizeof(lin));
  switch (settings.ignore_white_space) {
    case WS_EXACT:
      hash_folded_or_not<exact_hash>(file);
      break;
    case WS_ALL:
      hash_folded_or_not<all_space_hash>(file);
      break;
    case WS_CHANGE:
      hash_folded_or_not<space_change_hash>(file);
      break;
    case WS_TAB_EXPANSION:
      hash_by_columns<true, false>(file);
      break;
    case WS_TRAILING:
      hash_by_columns<false, true>(file);
      break;
    case WS_TAB_EXPANSION_AND_TRAILING:
      hash_by_columns<true, true>(file);
      break;
  }
  record_trailing_lines(file);
}

void read_lines(input_file sides[2]) {
  find_identical_ends(sides);
  equivs_alloc = sides[0].line_capacity + sides[1].line_capacity + 1;
  if (equivs_alloc >= INT64_MAX / 32) xalloc_die();
  equivs = static_cast<equiv_class *>(xnmalloc(equivs_alloc, sizeof *equivs));
  advise_huge_pages(equivs, equivs_alloc * sizeof *equivs);
  equivs[0] = equiv_class{};  // read, harmlessly, when an empty bucket is prefetched
  equivs_index = 1;
  // About a third as many buckets as lines, a prime.
  int i = 9;
  while ((static_cast<uint64_t>(1) << i) < static_cast<uint64_t>(equivs_alloc / 3)) i++;
  nbuckets = (static_cast<uint64_t>(1) << i) - prime_offset[i];
  if (nbuckets >= static_cast<uint64_t>(INT64_MAX / 8)) xalloc_die();
  buckets = static_cast<lin *>(xcalloc(nbuckets + 1, sizeof *buckets)) + 1;
  advise_huge_pages(buckets - 1, (nbuckets + 1) * sizeof *buckets);
  find_and_hash_each_line(&sides[0]);
  find_and_hash_each_line(&sides[1]);
  sides[0].class_count = sides[1].class_count = equivs_index;
  free(equivs);
  free(buckets - 1);
  equivs = nullptr;
  buckets = nullptr;
}
