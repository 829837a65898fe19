// The histogram search: in each range, count how often every class occurs
// on the old side; walk the new side, and around each line whose class is
// common and rare enough, grow the run of equal lines it lies in. The run
// whose rarest line is rarest, the longer on a tie, is matched, and the
// ranges before and after it are searched the same way. Where a line is
// unique this anchors as the patience search does, and where none is the
// least repeated lines still split the range. Classes seen more than
// MAX_OCCURRENCES times are never anchors; a range with nothing else in
// common goes to the default search.
#include "lib/xalloc.h"
#include "src/diff/diff.h"
#include "src/diff/engine/anchors.h"
#include "src/diff/engine/engine.h"

namespace {

// A class this common on the old side would make each new line it meets
// try that many starts; such lines are noise (blank lines, braces) rather
// than anchors.
constexpr unsigned MAX_OCCURRENCES = 64;

template <typename number>
struct histogram_tables {
  unsigned char *occurrences;  // per class: on the old side of the range, up to 255
  number *first;               // per class: its first old position in the range
  number *next;                // per old position: the next one of its class
};

struct best_run {
  lin x, y, length;
  unsigned rarest;  // occurrences of its rarest line
};

// Pushes the ranges around the best run of R; false when R has nothing to
// anchor on although it has classes in common.
template <typename number>
bool split_at_run(anchor_walk *walk, anchor_range const &r, histogram_tables<number> *t) {
  search_context *ctx = walk->ctx;
  number const *xv = static_cast<number const *>(ctx->old_seq);
  number const *yv = static_cast<number const *>(ctx->new_seq);
  unsigned char *occurrences = t->occurrences;
  // Built from the end, so that each class's chain runs in increasing order.
  for (lin i = r.xlim; i-- > r.xoff;) {
    lin c = xv[i];
    t->next[i] = occurrences[c] ? t->first[c] : static_cast<number>(i);
    t->first[c] = static_cast<number>(i);
    if (occurrences[c] != 255) occurrences[c]++;
  }

  best_run best{0, 0, 0, MAX_OCCURRENCES + 1};
  bool common = false;
  for (lin j = r.yoff; j < r.ylim;) {
    unsigned n = occurrences[yv[j]];
    lin next_j = j + 1;
    if (n) common = true;
    if (n && n <= MAX_OCCURRENCES && n <= best.rarest) {
      // Every old line of this class starts a candidate run.
      for (lin i = t->first[yv[j]];; i = t->next[i]) {
        lin xs = i, ys = j, xe = i + 1, ye = j + 1;
        unsigned rarest = n;
        while (xs > r.xoff && ys > r.yoff && xv[xs - 1] == yv[ys - 1]) {
          xs--, ys--;
          if (occurrences[xv[xs]] < rarest) rarest = occurrences[xv[xs]];
        }
        while (xe < r.xlim && ye < r.ylim && xv[xe] == yv[ye]) {
          if (occurrences[xv[xe]] < rarest) rarest = occurrences[xv[xe]];
          xe++, ye++;
        }
        // The new lines inside this run cannot start a better one of their own.
        if (ye > next_j) next_j = ye;
        if (rarest < best.rarest || (rarest == best.rarest && xe - xs > best.length))
          best = best_run{xs, ys, xe - xs, rarest};
        if (t->next[i] == i) break;
      }
    }
    j = next_j;
  }
  for (lin i = r.xoff; i < r.xlim; i++) occurrences[xv[i]] = 0;

  if (best.length == 0) {
    if (common) return false;
    mark_range_changed(ctx, r);
    return true;
  }
  push_anchor_range(walk, best.x + best.length, r.xlim, best.y + best.length, r.ylim);
  push_anchor_range(walk, r.xoff, best.x, r.yoff, best.y);
  return true;
}

template <typename number>
void histogram(search_context *ctx, bool find_minimal) {
  input_file const *sides = ctx->sides;
  lin k0 = sides[0].kept_count, k1 = sides[1].kept_count;
  lin classes = sides[0].class_count;
  histogram_tables<number> t;
  t.occurrences = static_cast<unsigned char *>(xcalloc(classes, 1));
  t.first = static_cast<number *>(xnmalloc(classes, sizeof *t.first));
  t.next = static_cast<number *>(xnmalloc(k0 + 1, sizeof *t.next));

  anchor_walk walk;
  start_anchor_walk(&walk, ctx, find_minimal);
  push_anchor_range(&walk, 0, k0, 0, k1);
  anchor_range r;
  while (next_anchor_range<number>(&walk, &r))
    if (!split_at_run<number>(&walk, r, &t))
      search_kept_range(r.xoff, r.xlim, r.yoff, r.ylim, find_minimal, ctx);
  end_anchor_walk(&walk);

  free(t.next);
  free(t.first);
  free(t.occurrences);
}

}  // namespace

void histogram_search(search_context *ctx, bool find_minimal) {
  if (ctx->narrow)
    histogram<narrow_class>(ctx, find_minimal);
  else
    histogram<lin>(ctx, find_minimal);
}
