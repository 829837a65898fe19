// Equivalence classes of lines: every middle line of both sides is hashed
// under the ignore options and given the number of the first line it
// equals, so that the engine compares numbers instead of text.
#include <cstdint>

#include "lib/xalloc.h"
#include "src/diff/diff.h"
#include "src/diff/lines/line_hash.h"
#include "src/diff/lines/line_tables.h"
#include "src/diff/lines/lines.h"
#include "src/diff/test_hooks.h"

namespace {

// One class. INDEX is 32 bits when every line number of the pair fits,
// which halves the table; else 64.
template <typename index>
struct equiv_class {
  index chain_next;  // next class in the bucket; 0 ends the chain
  index check;       // low bits of the hash of the first line
  index first_line;  // its line number: side 0's line i is i, side 1's is side1_base + i
};

// Live only during prepare_lines.
template <typename index>
struct class_table {
  equiv_class<index> *equivs;  // entry 0 is not a class
  lin equivs_index;            // the next class number
  lin equivs_alloc;
  // buckets[-1] holds incomplete last lines, which never equal a whole line.
  index *buckets;
  int bucket_bits;    // the bucket is the top bucket_bits bits of the hash
  input_file *sides;  // the pair, for the first lines of classes
  lin side1_base;     // line numbers from here on are side 1's
  compare_options const *options;
  char const *const *first_line_entry(index number) const {
    lin n = static_cast<lin>(number);
    return n < side1_base ? &sides[0].line_starts[n] : &sides[1].line_starts[n - side1_base];
  }
  char const *first_line(index number) const { return *first_line_entry(number); }
};

// One hasher per white-space mode; each reads a line at P, leaves P past
// its newline and returns the hash. FOLD maps letters to lower case; the
// tab size matters only where tabs are expanded.
template <bool fold>
struct exact_hash {
  static uint64_t hash(char const *&p, byte_tables const &t, uint64_t) {
    if (!fold) return hash_exact_line(p);
    unsigned char const *s = reinterpret_cast<unsigned char const *>(p);
    byte_hash b;
    for (unsigned char c; (c = *s++) != '\n';) b.add(t.lower[c]);
    p = reinterpret_cast<char const *>(s);
    return b.finish();
  }
};

template <bool fold>
struct all_space_hash {
  static uint64_t hash(char const *&p, byte_tables const &t, uint64_t) {
    unsigned char const *s = reinterpret_cast<unsigned char const *>(p);
    byte_hash b;
    for (unsigned char c; (c = *s++) != '\n';)
      if (!t.space[c]) b.add(fold ? t.lower[c] : c);
    p = reinterpret_cast<char const *>(s);
    return b.finish();
  }
};

template <bool fold>
struct space_change_hash {
  static uint64_t hash(char const *&p, byte_tables const &t, uint64_t) {
    unsigned char const *s = reinterpret_cast<unsigned char const *>(p);
    byte_hash b;
    for (;;) {
      unsigned char c = *s++;
      if (t.space[c]) {
        // A run of white space counts as one space, unless it ends the line.
        while (c != '\n' && t.space[c]) c = *s++;
        if (c == '\n') break;
        b.add(fold ? t.lower[static_cast<unsigned char>(' ')] : ' ');
      }
      b.add(fold ? t.lower[c] : c);
    }
    p = reinterpret_cast<char const *>(s);
    return b.finish();
  }
};

// Blank runs up to this many columns are hashed a space at a time.
constexpr uint64_t WIDE_BLANK_RUN = 256;

template <bool expand, bool trailing, bool fold>
struct column_hash {
  static uint64_t hash(char const *&p, byte_tables const &t, uint64_t tabsize) {
    unsigned char const *s = reinterpret_cast<unsigned char const *>(p);
    // Bytes before this one are known to be followed by a non-space byte,
    // so each run is scanned once, not once per byte.
    unsigned char const *not_trailing = s;
    byte_hash b;
    uint64_t column = 0;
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
        b.add(v);
        continue;
      }
      switch (c) {
        case '\b':
          b.add(v);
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
            uint64_t n = *s == ' ' ? 1 : tabsize - column % tabsize;
            column = column + n < column ? 0 : column + n;
            width += n;
          }
          unsigned char blank = fold ? t.lower[static_cast<unsigned char>(' ')] : ' ';
          if (width <= WIDE_BLANK_RUN) {
            for (uint64_t k = 0; k < width; k++) b.add(blank);
          } else {
            b.add(blank);
            for (int shift = 0; shift < 64; shift += 8) b.add(width >> shift & 0xff);
            b.add(blank);
          }
          break;
        }
        case '\r':
          b.add(v);
          column = 0;
          break;
        default:
          b.add(v);
          column++;
      }
    }
    p = reinterpret_cast<char const *>(s + 1);
    return b.finish();
  }
};

size_t line_length(char const *line) {
  return static_cast<char const *>(rawmemchr(line, '\n')) - line;
}

template <typename index>
void grow_equivs(class_table<index> &table) {
  if (table.equivs_alloc >= INT64_MAX / 64 / 2) xalloc_die();
  table.equivs_alloc *= 2;
  table.equivs = static_cast<equiv_class<index> *>(
      xnrealloc(table.equivs, table.equivs_alloc, sizeof *table.equivs));
  advise_huge_pages(table.equivs, table.equivs_alloc * sizeof *table.equivs);
}

// Lines are hashed a batch at a time, and their buckets, classes, line
// table entries and first lines prefetched in turn before the batch is
// classified in order: the tables are far larger than the caches, and this
// lets the misses of a batch overlap.
constexpr int BATCH = 32;

template <typename index>
struct pending_line {
  char const *start;
  uint64_t hash;
  index *bucket;
};

template <typename index, typename hasher>
void hash_middle_lines(class_table<index> &table, input_file *file, lin first_number) {
  byte_tables const &t = locale_bytes();
  compare_options const *options = table.options;
  uint64_t const tabsize = options->tabsize;
  char const *p = file->prefix_end, *end = file->suffix_begin;
  char const *data_end = file->buffer + file->byte_count;
  bool incomplete_apart =
      file->missing_newline && !options->ed_like &&
      (options->white_space == WS_EXACT || options->white_space == WS_TAB_EXPANSION);
  // Lines of other lengths can equal this one only when white space is
  // ignored; letter case alone keeps the lengths equal.
  bool check_other_length = options->white_space != WS_EXACT;
  bool check_same_length = options->ignore_case;
  int const shift = 64 - table.bucket_bits;
  lin i = 0;
  pending_line<index> batch[BATCH];
  while (p < end) {
    int n = 0;
    for (; n < BATCH && p < end; n++) {
      pending_line<index> &l = batch[n];
      l.start = p;
      l.hash = hasher::hash(p, t, tabsize);
      l.bucket =
          incomplete_apart && p == data_end ? table.buckets - 1 : table.buckets + (l.hash >> shift);
      __builtin_prefetch(l.bucket);
    }
    while (file->line_capacity - i < n) grow_line_tables(file);
    char const **starts = file->line_starts;
    index *classes = static_cast<index *>(file->line_class);
    for (int b = 0; b < n; b++) starts[i + b] = batch[b].start;
    for (int b = 0; b < n; b++) __builtin_prefetch(&table.equivs[*batch[b].bucket]);
    for (int b = 0; b < n; b++) {
      index k = *batch[b].bucket;
      if (k) __builtin_prefetch(table.first_line_entry(table.equivs[k].first_line));
    }
    for (int b = 0; b < n; b++) {
      index k = *batch[b].bucket;
      if (k) __builtin_prefetch(table.first_line(table.equivs[k].first_line));
    }

    for (int b = 0; b < n; b++) {
      pending_line<index> const &l = batch[b];
      index check = static_cast<index>(l.hash);
      // The bucket is read again here: an earlier line of the batch may
      // have started a class in it.
      index k = *l.bucket;
      for (; k != 0; k = table.equivs[k].chain_next) {
        equiv_class<index> const &e = table.equivs[k];
        if (e.check != check) continue;
        char const *first = table.first_line(e.first_line);
        if (same_bytes(first, l.start)) break;
        if (check_other_length) {
          if (!lines_differ(first, l.start, options)) break;
        } else if (check_same_length && line_length(first) == line_length(l.start) &&
                   !lines_differ(first, l.start, options)) {
          break;
        }
      }
      if (k == 0) {
        if (table.equivs_index == table.equivs_alloc) grow_equivs(table);
        k = static_cast<index>(table.equivs_index++);
        table.equivs[k] =
            equiv_class<index>{*l.bucket, check, static_cast<index>(first_number + i)};
        *l.bucket = k;
      }
      classes[i] = k;
      i++;
    }
  }
  file->middle_lines = i;
}

template <typename index, template <bool> class hasher>
void hash_folded_or_not(class_table<index> &table, input_file *file, lin first_number) {
  if (table.options->ignore_case)
    hash_middle_lines<index, hasher<true>>(table, file, first_number);
  else
    hash_middle_lines<index, hasher<false>>(table, file, first_number);
}

template <typename index, bool expand, bool trailing>
void hash_by_columns(class_table<index> &table, input_file *file, lin first_number) {
  if (table.options->ignore_case)
    hash_middle_lines<index, column_hash<expand, trailing, true>>(table, file, first_number);
  else
    hash_middle_lines<index, column_hash<expand, trailing, false>>(table, file, first_number);
}

// The lines after the middle that output may show, and the closing entry.
void record_trailing_lines(input_file *file, compare_options const *options) {
  char const *p = file->suffix_begin, *end = file->buffer + file->byte_count;
  lin i = file->middle_lines;
  for (lin j = 0;; j++, i++) {
    if (i == file->line_capacity) grow_line_tables(file);
    file->line_starts[i] = p;
    if (p == end) {
      // The last line ends before the newline that was appended to it.
      if (file->missing_newline && !options->ed_like) file->line_starts[i]--;
      break;
    }
    if (j == options->context && options->only_hunks_shown) break;
    p = static_cast<char const *>(memchr(p, '\n', end - p)) + 1;
  }
  file->valid_lines = i;
}

// Splits the middle of FILE into lines, gives each its class, then records
// the trailing context lines and the closing entry. FIRST_NUMBER is the
// line number of its first middle line in the class table.
template <typename index>
void find_and_hash_each_line(class_table<index> &table, input_file *file, lin first_number) {
  file->narrow_classes = sizeof(index) == sizeof(narrow_class);
  file->line_class = xnmalloc(file->line_capacity ? file->line_capacity : 1, sizeof(index));
  switch (table.options->white_space) {
    case WS_EXACT:
      hash_folded_or_not<index, exact_hash>(table, file, first_number);
      break;
    case WS_ALL:
      hash_folded_or_not<index, all_space_hash>(table, file, first_number);
      break;
    case WS_CHANGE:
      hash_folded_or_not<index, space_change_hash>(table, file, first_number);
      break;
    case WS_TAB_EXPANSION:
      hash_by_columns<index, true, false>(table, file, first_number);
      break;
    case WS_TRAILING:
      hash_by_columns<index, false, true>(table, file, first_number);
      break;
    case WS_TAB_EXPANSION_AND_TRAILING:
      hash_by_columns<index, true, true>(table, file, first_number);
      break;
  }
  record_trailing_lines(file, table.options);
}

template <typename index>
void classify_lines(input_file sides[2], compare_options const *options) {
  class_table<index> table;
  table.sides = sides;
  table.options = options;
  table.side1_base = INT64_MAX;
  table.equivs_alloc = sides[0].line_capacity + sides[1].line_capacity + 1;
  if (table.equivs_alloc >= INT64_MAX / 32) xalloc_die();
  table.equivs =
      static_cast<equiv_class<index> *>(xnmalloc(table.equivs_alloc, sizeof *table.equivs));
  advise_huge_pages(table.equivs, table.equivs_alloc * sizeof *table.equivs);
  table.equivs[0] = equiv_class<index>{};  // read, harmlessly, when an empty bucket is prefetched
  table.equivs_index = 1;
  // About a third as many buckets as lines: the hash mixes well enough
  // that its top bits choose the bucket.
  int bits = 9;
  while (bits < 62 &&
         (static_cast<uint64_t>(1) << bits) < static_cast<uint64_t>(table.equivs_alloc / 3))
    bits++;
  table.bucket_bits = bits;
  size_t nbuckets = static_cast<size_t>(1) << bits;
  table.buckets = static_cast<index *>(xcalloc(nbuckets + 1, sizeof *table.buckets)) + 1;
  advise_huge_pages(table.buckets - 1, (nbuckets + 1) * sizeof *table.buckets);
  find_and_hash_each_line(table, &sides[0], 0);
  table.side1_base = sides[0].middle_lines;
  find_and_hash_each_line(table, &sides[1], sides[0].middle_lines);
  sides[0].class_count = sides[1].class_count = table.equivs_index;
  free(table.equivs);
  free(table.buckets - 1);
}

}  // namespace

bool force_wide_classes;

void prepare_lines(input_file sides[2], compare_options const *options) {
  find_identical_ends(sides, options);
  key_line_hash();
  // A line takes at least its newline, so the bytes bound the line numbers
  // and the class numbers.
  uint64_t middle_bytes = static_cast<uint64_t>(sides[0].suffix_begin - sides[0].prefix_end) +
                          static_cast<uint64_t>(sides[1].suffix_begin - sides[1].prefix_end);
  if (middle_bytes < UINT32_MAX - 1 && !force_wide_classes)
    classify_lines<narrow_class>(sides, options);
  else
    classify_lines<lin>(sides, options);
}
