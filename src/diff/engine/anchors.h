// What the anchored searches (patience.cc, histogram.cc) share: the ranges
// still to settle, the common ends every range starts by matching, the
// budget past which a range goes to the default search instead, and the
// histogram step, which patience also takes where no line is unique.
#pragma once

#include <cstring>

#include "lib/xalloc.h"
#include "src/diff/diff.h"
#include "src/diff/engine/engine.h"

// A part of the kept sequences: old_seq[xoff, xlim) against new_seq[yoff, ylim).
struct anchor_range {
  lin xoff, xlim, yoff, ylim;
};

// The ranges left to settle and what settling them may still cost.
struct anchor_walk {
  search_context *ctx;
  bool find_minimal;  // passed on to the default search
  anchor_range *stack;
  size_t depth, allocated;
  // Elements the anchor steps may still look at. Each step scans its range
  // whole, and a file that keeps splitting off one small piece at a time
  // would make that quadratic; once the budget is spent the ranges left go
  // to the default search, whose own cost limit bounds them.
  lin budget;
};

inline void start_anchor_walk(anchor_walk *walk, search_context *ctx, bool find_minimal) {
  lin total = ctx->sides[0].kept_count + ctx->sides[1].kept_count;
  // Enough for the dozens of levels that real files split into, in any
  // order of work.
  *walk = anchor_walk{ctx, find_minimal, nullptr, 0, 0, 48 * total + (lin{1} << 20)};
  walk->stack = nullptr;
}

inline void push_anchor_range(anchor_walk *walk, lin xoff, lin xlim, lin yoff, lin ylim) {
  if (xoff == xlim && yoff == ylim) return;
  if (walk->depth == walk->allocated)
    walk->stack =
        static_cast<anchor_range *>(x2nrealloc(walk->stack, &walk->allocated, sizeof *walk->stack));
  walk->stack[walk->depth++] = anchor_range{xoff, xlim, yoff, ylim};
}

inline void end_anchor_walk(anchor_walk *walk) {
  free(walk->stack);
  walk->stack = nullptr;
}

// Marks every element of R changed.
inline void mark_range_changed(search_context *ctx, anchor_range const &r) {
  memset(ctx->old_kept_changed + r.xoff, 1, r.xlim - r.xoff);
  memset(ctx->new_kept_changed + r.yoff, 1, r.ylim - r.yoff);
}

// Matches the equal elements at both ends of R. Returns false when R is
// settled by that: one side is then empty and the other is marked changed.
template <typename number>
bool trim_anchor_range(search_context *ctx, anchor_range *r) {
  number const *xv = static_cast<number const *>(ctx->old_seq);
  number const *yv = static_cast<number const *>(ctx->new_seq);
  while (r->xoff < r->xlim && r->yoff < r->ylim && xv[r->xoff] == yv[r->yoff]) r->xoff++, r->yoff++;
  while (r->xoff < r->xlim && r->yoff < r->ylim && xv[r->xlim - 1] == yv[r->ylim - 1])
    r->xlim--, r->ylim--;
  if (r->xoff < r->xlim && r->yoff < r->ylim) return true;
  mark_range_changed(ctx, *r);
  return false;
}

// Takes the next range that needs an anchor step into *R; false when none
// is left. Ranges the budget no longer covers are settled by the default
// search on the way.
template <typename number>
bool next_anchor_range(anchor_walk *walk, anchor_range *r) {
  while (walk->depth) {
    *r = walk->stack[--walk->depth];
    if (!trim_anchor_range<number>(walk->ctx, r)) continue;
    lin size = (r->xlim - r->xoff) + (r->ylim - r->yoff);
    if (size > walk->budget) {
      search_kept_range(r->xoff, r->xlim, r->yoff, r->ylim, walk->find_minimal, walk->ctx);
      continue;
    }
    walk->budget -= size;
    return true;
  }
  return false;
}

// The histogram step: the run of equal lines around the rarest common
// classes of a range. histogram.cc splits every range with it; patience.cc
// splits with it the ranges that hold no line unique on both sides.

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

template <typename number>
void start_histogram_tables(histogram_tables<number> *t, lin classes, lin old_kept) {
  t->occurrences = static_cast<unsigned char *>(xcalloc(classes, 1));
  t->first = static_cast<number *>(xnmalloc(classes, sizeof *t->first));
  t->next = static_cast<number *>(xnmalloc(old_kept + 1, sizeof *t->next));
}

template <typename number>
void end_histogram_tables(histogram_tables<number> *t) {
  free(t->next);
  free(t->first);
  free(t->occurrences);
  *t = histogram_tables<number>{};
}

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
