// What the anchored searches (patience.cc, histogram.cc) share: the ranges
// still to settle, the common ends every range starts by matching, and the
// budget past which a range goes to the default search instead.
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
