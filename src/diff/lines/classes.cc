// Equivalence classes of lines: every middle line of both sides is hashed
// under the ignore options and given the number of the first line it
// equals, so that the engine compares numbers instead of text.
#include <pthread.h>
#include <signal.h>

#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "lib/xalloc.h"
#include "src/diff/alloc.h"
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
  // buckets[-1] holds incomplete last lines, which never equal a whole line.
  index *buckets;
  int bucket_bits;     // the bucket is the top bucket_bits bits of the hash
  input_file *sides;   // the pair, for the first lines of classes
  lin side1_base;      // line numbers from here on are side 1's
  bool last_apart[2];  // each side's last middle line is incomplete and kept apart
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

// The hash a line leaves in its class slot until it is classified: the top
// bits of the full hash, as many as a class number holds. The bucket is the
// top bucket_bits of them and the check the whole, so no second table is
// needed between hashing and classifying.
template <typename index>
index stored_hash(uint64_t hash) {
  return static_cast<index>(hash >> (64 - 8 * sizeof(index)));
}

template <typename index>
uint64_t hash_bits(index stored) {
  return static_cast<std::make_unsigned_t<index>>(stored);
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

// Side 1's text is given back a window at a time once a pass is done with
// it, and read again from the file by the next: then the pair holds little
// more than side 0 and the line tables while it classifies, and the output,
// which reads both files again, has room for them. Side 0 stays: the
// classes are looked up in it throughout.
constexpr ptrdiff_t DROP_WINDOW = 4 * 1024 * 1024;

// The first pass over one side, which reads nothing of the other: the line
// starts, each middle line's hash in its class slot, the trailing lines.
template <typename index, typename hasher>
void hash_lines(input_file *file, compare_options const *options, bool give_back) {
  byte_tables const &t = locale_bytes();
  uint64_t const tabsize = options->tabsize;
  char const *p = file->prefix_end, *end = file->suffix_begin;
  char const *kept = file->buffer;  // text from here on is still held
  lin i = 0;
  while (p < end) {
    if (i == file->line_capacity) grow_line_tables(file);
    char const **starts = file->line_starts;
    index *slots = static_cast<index *>(file->line_class);
    // Up to the room left, without a capacity test per line.
    for (lin stop = file->line_capacity; i < stop && p < end; i++) {
      starts[i] = p;
      slots[i] = stored_hash<index>(hasher::hash(p, t, tabsize));
      if (give_back && p - kept >= DROP_WINDOW) {
        drop_read_pages(file, kept, p);
        kept = p;
      }
    }
  }
  file->middle_lines = i;
  record_trailing_lines(file, options);
  if (give_back) drop_read_pages(file, kept, file->buffer + file->byte_count);
}

template <typename index, template <bool> class hasher>
void hash_folded_or_not(input_file *file, compare_options const *options, bool give_back) {
  if (options->ignore_case)
    hash_lines<index, hasher<true>>(file, options, give_back);
  else
    hash_lines<index, hasher<false>>(file, options, give_back);
}

template <typename index, bool expand, bool trailing>
void hash_by_columns(input_file *file, compare_options const *options, bool give_back) {
  if (options->ignore_case)
    hash_lines<index, column_hash<expand, trailing, true>>(file, options, give_back);
  else
    hash_lines<index, column_hash<expand, trailing, false>>(file, options, give_back);
}

// Splits the middle of FILE into lines and hashes each under the options'
// white-space mode and case folding; with GIVE_BACK, gives its text back
// behind it.
template <typename index>
void split_and_hash(input_file *file, compare_options const *options, bool give_back) {
  file->narrow_classes = sizeof(index) == sizeof(narrow_class);
  file->line_class = xnmalloc(file->line_capacity ? file->line_capacity : 1, sizeof(index));
  switch (options->white_space) {
    case WS_EXACT:
      hash_folded_or_not<index, exact_hash>(file, options, give_back);
      break;
    case WS_ALL:
      hash_folded_or_not<index, all_space_hash>(file, options, give_back);
      break;
    case WS_CHANGE:
      hash_folded_or_not<index, space_change_hash>(file, options, give_back);
      break;
    case WS_TAB_EXPANSION:
      hash_by_columns<index, true, false>(file, options, give_back);
      break;
    case WS_TRAILING:
      hash_by_columns<index, false, true>(file, options, give_back);
      break;
    case WS_TAB_EXPANSION_AND_TRAILING:
      hash_by_columns<index, true, true>(file, options, give_back);
      break;
  }
}

// The second pass, over one side after the other: each line's hash in its
// slot gives way to its class. The tables are far larger than the caches,
// so the bucket, the class, the line table entry and the first line that a
// line will need are fetched ahead of it, each stage AHEAD lines after the
// one it depends on, and the misses of many lines overlap.
constexpr lin AHEAD = 8;

template <typename index>
void classify_side(class_table<index> &table, input_file *file, lin first_number) {
  compare_options const *options = table.options;
  lin const n = file->middle_lines;
  char const *const *starts = file->line_starts;
  index *slots = static_cast<index *>(file->line_class);
  // Lines of other lengths can equal this one only when white space is
  // ignored; letter case alone keeps the lengths equal.
  bool check_other_length = options->white_space != WS_EXACT;
  bool check_same_length = options->ignore_case;
  // An incomplete last line never equals a whole line in these modes: it
  // has a bucket of its own.
  bool last_apart = table.last_apart[file == &table.sides[1]];
  lin const apart = last_apart ? n - 1 : n;
  int const shift = 8 * sizeof(index) - table.bucket_bits;
  auto bucket_of = [&](lin i) {
    return i == apart ? table.buckets - 1 : table.buckets + (hash_bits(slots[i]) >> shift);
  };
  // Side 1 mostly repeats side 0 in order: the line after the side 0 line
  // that the last line matched is tried first, and found, it spares the
  // look-up its misses. Only where equal means the same bytes: there a line
  // has one class, and the class whose first line it equals and whose check
  // it shares is the class the look-up would find.
  bool follow = first_number != 0 && !check_other_length && !check_same_length;
  input_file const *side0 = &table.sides[0];
  index const *classes0 = static_cast<index const *>(side0->line_class);
  lin const apart0 = side0->middle_lines - 1;
  bool const last_apart0 = table.last_apart[0];
  lin next0 = 0;  // the side 0 line to try first
  // Side 1 is read in order: its text behind the lines at hand is given
  // back as in the first pass.
  bool give_back = first_number != 0;
  char const *kept = file->buffer;
  for (lin i = 0; i < n; i++) {
    index check = slots[i];
    char const *line = starts[i];
    if (give_back && line - kept >= DROP_WINDOW) {
      drop_read_pages(file, kept, line);
      kept = line;
    }
    index k;
    if (follow && next0 < side0->middle_lines && i != apart && !(last_apart0 && next0 == apart0)) {
      k = classes0[next0];
      equiv_class<index> const &e = table.equivs[k];
      if (e.check == check && same_bytes(table.first_line(e.first_line), line)) {
        slots[i] = k;
        next0++;
        continue;
      }
    }
    // Lines ahead still hold their hashes; a stage that reads a bucket an
    // insertion changes since merely fetches the wrong lines. Side 1 asks
    // for lines ahead only where it stops following side 0: most lines
    // follow it, and where they do not, as in reordered text, the look-ups
    // come in runs.
    if (i + 4 * AHEAD < n) __builtin_prefetch(bucket_of(i + 4 * AHEAD));
    if (i + 3 * AHEAD < n) __builtin_prefetch(&table.equivs[*bucket_of(i + 3 * AHEAD)]);
    // The first line is fetched only for a class whose check agrees: the
    // others are passed over without reading it.
    if (i + 2 * AHEAD < n) {
      equiv_class<index> const &e = table.equivs[*bucket_of(i + 2 * AHEAD)];
      if (e.check == slots[i + 2 * AHEAD]) __builtin_prefetch(table.first_line_entry(e.first_line));
    }
    if (i + AHEAD < n) {
      equiv_class<index> const &e = table.equivs[*bucket_of(i + AHEAD)];
      if (e.check == slots[i + AHEAD]) __builtin_prefetch(table.first_line(e.first_line));
    }

    index *bucket = bucket_of(i);
    for (k = *bucket; k != 0; k = table.equivs[k].chain_next) {
      equiv_class<index> const &e = table.equivs[k];
      if (e.check != check) continue;
      char const *first = table.first_line(e.first_line);
      if (same_bytes(first, line)) break;
      if (check_other_length) {
        if (!lines_differ(first, line, options)) break;
      } else if (check_same_length && line_length(first) == line_length(line) &&
                 !lines_differ(first, line, options)) {
        break;
      }
    }
    if (k == 0) {
      k = static_cast<index>(table.equivs_index++);
      table.equivs[k] = equiv_class<index>{*bucket, check, static_cast<index>(first_number + i)};
      *bucket = k;
    } else if (follow) {
      lin first = static_cast<lin>(table.equivs[k].first_line);
      if (first < table.side1_base) next0 = first + 1;
    }
    slots[i] = k;
  }
}

// The hashing of side 1, for a thread of its own.
struct side_job {
  input_file *file;
  compare_options const *options;
};

template <typename index>
void *hash_side_job(void *arg) {
  side_job const *job = static_cast<side_job const *>(arg);
  split_and_hash<index>(job->file, job->options, true);
  return nullptr;
}

// Hashes both sides, side 1 on a second thread when both middles are large
// enough to repay starting one; on one thread when none can be started.
// The passes write only their own side's tables, so the result is the same
// either way.
template <typename index>
void hash_both_sides(input_file sides[2], compare_options const *options) {
  size_t middle[2];
  for (int f = 0; f < 2; f++)
    middle[f] = static_cast<size_t>(sides[f].suffix_begin - sides[f].prefix_end);
  bool two = options->helper_threads && sides[0].buffer != sides[1].buffer &&
             middle[0] >= two_thread_hashing_bytes && middle[1] >= two_thread_hashing_bytes;
  pthread_t thread;
  side_job job{&sides[1], options};
  if (two) {
    // The thread takes no signal meant for the process: the main thread
    // handles those as it always has. Faults stay its own.
    sigset_t all, old;
    sigfillset(&all);
    for (int fault : {SIGBUS, SIGSEGV, SIGFPE, SIGILL}) sigdelset(&all, fault);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    two = pthread_create(&thread, nullptr, hash_side_job<index>, &job) == 0;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  split_and_hash<index>(&sides[0], options, false);
  if (two)
    pthread_join(thread, nullptr);
  else
    split_and_hash<index>(&sides[1], options, true);
}

template <typename index>
void classify_lines(input_file sides[2], compare_options const *options) {
  // Locale tables before any second thread reads them.
  locale_bytes();
  hash_both_sides<index>(sides, options);
  class_table<index> table;
  table.sides = sides;
  table.options = options;
  table.side1_base = INT64_MAX;
  for (int f = 0; f < 2; f++) {
    input_file const *file = &sides[f];
    table.last_apart[f] =
        file->missing_newline && !options->ed_like &&
        (options->white_space == WS_EXACT || options->white_space == WS_TAB_EXPANSION) &&
        file->middle_lines != 0 && file->suffix_begin == file->buffer + file->byte_count;
  }
  // A class per line at most.
  lin lines = sides[0].middle_lines + sides[1].middle_lines + 1;
  table.equivs = static_cast<equiv_class<index> *>(xnmalloc(lines, sizeof *table.equivs));
  advise_huge_pages(table.equivs, lines * sizeof *table.equivs);
  // Read, harmlessly, for an empty bucket ahead.
  table.equivs[0] = equiv_class<index>{};
  table.equivs_index = 1;
  // About a third as many buckets as lines: the hash mixes well enough
  // that its top bits choose the bucket. Two bits fewer than a class
  // number has at most, so that the check holds bits the bucket does not.
  int bits = 9;
  int const most_bits = 8 * sizeof(index) - 2;
  while (bits < most_bits && (static_cast<uint64_t>(1) << bits) < static_cast<uint64_t>(lines / 3))
    bits++;
  table.bucket_bits = bits;
  size_t nbuckets = static_cast<size_t>(1) << bits;
  table.buckets = static_cast<index *>(xcalloc(nbuckets + 1, sizeof *table.buckets)) + 1;
  advise_huge_pages(table.buckets - 1, (nbuckets + 1) * sizeof *table.buckets);
  classify_side(table, &sides[0], 0);
  table.side1_base = sides[0].middle_lines;
  classify_side(table, &sides[1], sides[0].middle_lines);
  sides[0].class_count = sides[1].class_count = table.equivs_index;
  free(table.buckets - 1);
  // The largest table, and the first to be done: the engine's come next.
  keep_block(table.equivs);
}

}  // namespace

bool force_wide_classes;
size_t two_thread_hashing_bytes = 1024 * 1024;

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
