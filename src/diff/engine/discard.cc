// Discarding before the search: lines whose class never occurs on the
// other side are changes for certain, and lines that occur there very often
// only mislead the search when they sit among such lines.
#include "lib/xalloc.h"
#include "src/diff/alloc.h"
#include "src/diff/diff.h"
#include "src/diff/engine/engine.h"
#include "src/diff/lines/line_tables.h"

namespace {

// Marks of the discarding stage.
enum : char { KEEP = 0, DISCARD = 1, PROVISIONAL = 2 };

// About five times the square root of LINES / 64: more matches than this
// make a line provisionally discardable.
lin too_many_matches(lin lines) {
  lin many = 5;
  for (lin t = lines / 64; (t = t / 4) > 0;) many *= 2;
  return many;
}

// Clears the provisional marks that the run of nonzero marks from I on may
// not keep; returns the run's length.
lin settle_run(char *marks, lin i, lin end) {
  lin j = i, provisional = 0;
  for (; j < end && marks[j] != KEEP; j++) provisional += marks[j] == PROVISIONAL;
  while (marks[j - 1] == PROVISIONAL) marks[--j] = KEEP, provisional--;
  lin length = j - i;
  char *run = marks + i;

  if (provisional * 4 > length) {
    for (lin k = 0; k < length; k++)
      if (run[k] == PROVISIONAL) run[k] = KEEP;
    return length;
  }

  // Long stretches of provisional lines are kept.
  lin minimum = 1;
  for (lin t = length / 4; t / 4 > 0;) t /= 4, minimum *= 2;
  minimum++;
  lin consecutive = 0;
  for (lin k = 0; k < length; k++) {
    if (run[k] != PROVISIONAL) {
      consecutive = 0;
    } else if (++consecutive == minimum) {
      lin from = k - minimum + 1;
      while (from < length && run[from] == PROVISIONAL) run[from++] = KEEP;
      k = from - 1;
      consecutive = 0;
    }
  }

  // Near each end of the run, provisional lines are kept until three
  // certain discards in a row are seen.
  for (int direction = 0; direction < 2; direction++) {
    consecutive = 0;
    for (lin k = 0; k < length; k++) {
      char &mark = run[direction == 0 ? k : length - 1 - k];
      if (k >= 8 && mark == DISCARD) break;
      if (mark == PROVISIONAL) {
        consecutive = 0;
        mark = KEEP;
      } else if (mark == KEEP) {
        consecutive = 0;
      } else if (++consecutive == 3) {
        break;
      }
    }
  }
  return length;
}

void settle_marks(char *marks, lin end) {
  for (lin i = 0; i < end; i++) {
    if (marks[i] == PROVISIONAL)
      marks[i] = KEEP;
    else if (marks[i] == DISCARD)
      i += settle_run(marks, i, end) - 1;
  }
}

// REQUIRES: the change flags are all zero.
template <typename number>
void discard_lines(input_file sides[2], compare_options const *options) {
  lin n0 = sides[0].middle_lines, n1 = sides[1].middle_lines;
  number const *line_class[2] = {static_cast<number const *>(sides[0].line_class),
                                 static_cast<number const *>(sides[1].line_class)};
  // -d keeps every line, as it always has. The other exact and anchored
  // searches take out only the lines that can match nothing: every script
  // changes them, so a shortest script of the rest, with them added, is a
  // shortest script of the whole, and the search is spared the lines that
  // make it slow.
  bool keep_all = options->minimal && options->algorithm == ALGORITHM_MYERS;
  bool absent_only = options->algorithm == ALGORITHM_MINIMAL ||
                     options->algorithm == ALGORITHM_PATIENCE ||
                     options->algorithm == ALGORITHM_HISTOGRAM;
  if (!keep_all) {
    lin classes = sides[0].class_count;
    if (classes > INT64_MAX / 2 / static_cast<lin>(sizeof(number))) xalloc_die();
    number *counts = static_cast<number *>(
        reuse_zeroed_block(2 * static_cast<size_t>(classes) * sizeof *counts));
    advise_huge_pages(counts, 2 * classes * sizeof *counts);
    number *occurs[2] = {counts, counts + classes};
    for (int f = 0; f < 2; f++)
      for (lin i = 0; i < sides[f].middle_lines; i++) occurs[f][line_class[f][i]]++;

    // The marks go in the change flags, which have the sentinels the run
    // rules need; each nonzero mark becomes a set flag below.
    for (int f = 0; f < 2; f++) {
      number const *other = occurs[1 - f];
      char *marks = sides[f].change_flags;
      lin many = too_many_matches(sides[f].middle_lines);
      for (lin i = 0; i < sides[f].middle_lines; i++) {
        lin matches = other[line_class[f][i]];
        marks[i] = matches == 0 ? DISCARD : matches > many && !absent_only ? PROVISIONAL : KEEP;
      }
    }
    // Done with before the kept table is made, which takes its pages.
    keep_block(counts);
  }

  if (n0 + n1 >= INT64_MAX / static_cast<lin>(sizeof(number))) xalloc_die();
  number *kept = static_cast<number *>(reuse_block((n0 + n1 + 1) * sizeof *kept));
  // Nothing else of the pair wants a kept block.
  free_kept_block();
  advise_huge_pages(kept, (n0 + n1 + 1) * sizeof *kept);
  sides[0].kept_class = kept;
  sides[1].kept_class = kept + n0;
  for (int f = 0; f < 2; f++) {
    input_file *file = &sides[f];
    char *marks = file->change_flags;
    if (!keep_all && !absent_only) settle_marks(marks, file->middle_lines);
    number *out = static_cast<number *>(file->kept_class);
    lin k = 0;
    for (lin i = 0; i < file->middle_lines; i++) {
      if (marks[i] == KEEP)
        out[k++] = line_class[f][i];
      else
        marks[i] = 1;  // a discarded line is always a change
    }
    file->kept_count = k;
  }
}

}  // namespace

void discard_confusing_lines(input_file sides[2], compare_options const *options) {
  if (sides[0].narrow_classes)
    discard_lines<narrow_class>(sides, options);
  else
    discard_lines<lin>(sides, options);
}
