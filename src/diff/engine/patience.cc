// The patience search: in each range, the lines whose class occurs exactly
// once on each side are the anchors; the longest run of them in the same
// order on both sides is matched, and the ranges between them are searched
// the same way, after their equal ends are matched. A range with no such
// line but some line common to both sides is split by the histogram step
// at its rarest common lines, and the parts are searched the patience way
// again; handing it to the default search instead would cost time growing
// with the square of its length where the lines all repeat. Only a range
// whose common lines are all too frequent to anchor goes to the default
// search. The effect is that distinctive lines (a function's name, a
// unique statement) hold the match, and the braces and blank lines that
// occur everywhere never pull two functions into one.
#include "lib/xalloc.h"
#include "src/diff/diff.h"
#include "src/diff/engine/anchors.h"
#include "src/diff/engine/engine.h"

namespace {

// How often a class was seen in a range: two bits per side, counting 0, 1
// and 2 for "more than once".
enum : unsigned char { SEEN_OLD = 1, MANY_OLD = 2, SEEN_NEW = 4, MANY_NEW = 8 };
constexpr unsigned char UNIQUE_BOTH = SEEN_OLD | SEEN_NEW;

template <typename number>
struct patience_tables {
  unsigned char *seen;   // per class
  number *new_position;  // per class: where it occurs on the new side
  // Per anchor, in old order: positions on both sides, and for the longest
  // increasing run, the anchor before it and the top of each pile.
  number *anchor_old, *anchor_new, *before, *pile_top;
};

inline void count_seen(unsigned char *seen, lin c, unsigned char once, unsigned char many) {
  unsigned char s = seen[c];
  if (s & many) return;
  seen[c] = s & once ? (s & ~once) | many : s | once;
}

// The anchors of R whose new positions increase along the longest run, by
// patience sorting; they are pushed with the ranges between them.
// Returns false when R holds no anchor but some class common to both sides.
template <typename number>
bool split_at_anchors(anchor_walk *walk, anchor_range const &r, patience_tables<number> *t) {
  search_context *ctx = walk->ctx;
  number const *xv = static_cast<number const *>(ctx->old_seq);
  number const *yv = static_cast<number const *>(ctx->new_seq);
  for (lin i = r.xoff; i < r.xlim; i++) count_seen(t->seen, xv[i], SEEN_OLD, MANY_OLD);
  for (lin j = r.yoff; j < r.ylim; j++) {
    unsigned char before_count = t->seen[yv[j]];
    count_seen(t->seen, yv[j], SEEN_NEW, MANY_NEW);
    if (!(before_count & (SEEN_NEW | MANY_NEW))) t->new_position[yv[j]] = static_cast<number>(j);
  }
  lin anchors = 0;
  bool common = false;
  for (lin i = r.xoff; i < r.xlim; i++) {
    unsigned char s = t->seen[xv[i]];
    if (s & (SEEN_NEW | MANY_NEW)) common = true;
    if (s == UNIQUE_BOTH) {
      t->anchor_old[anchors] = static_cast<number>(i);
      t->anchor_new[anchors] = t->new_position[xv[i]];
      anchors++;
    }
  }
  for (lin i = r.xoff; i < r.xlim; i++) t->seen[xv[i]] = 0;
  for (lin j = r.yoff; j < r.ylim; j++) t->seen[yv[j]] = 0;

  if (anchors == 0) {
    if (common) return false;
    mark_range_changed(ctx, r);
    return true;
  }

  // Each anchor goes on the leftmost pile whose top has a larger new
  // position, and remembers the top of the pile to its left; the last
  // pile's top ends a longest increasing run.
  lin piles = 0;
  for (lin a = 0; a < anchors; a++) {
    number v = t->anchor_new[a];
    lin lo = 0, hi = piles;
    while (lo < hi) {
      lin mid = lo + (hi - lo) / 2;
      if (t->anchor_new[t->pile_top[mid]] < v)
        lo = mid + 1;
      else
        hi = mid;
    }
    t->before[a] = lo > 0 ? t->pile_top[lo - 1] : static_cast<number>(a);
    t->pile_top[lo] = static_cast<number>(a);
    if (lo == piles) piles++;
  }

  // Walk the run back from its end; each anchor is matched, and the range
  // after it up to the next matched anchor is searched anew.
  lin xlim = r.xlim, ylim = r.ylim;
  lin a = t->pile_top[piles - 1];
  for (;;) {
    lin x = t->anchor_old[a], y = t->anchor_new[a];
    push_anchor_range(walk, x + 1, xlim, y + 1, ylim);
    xlim = x, ylim = y;
    if (t->before[a] == a) break;
    a = t->before[a];
  }
  push_anchor_range(walk, r.xoff, xlim, r.yoff, ylim);
  return true;
}

template <typename number>
void patience(search_context *ctx, bool find_minimal) {
  input_file const *sides = ctx->sides;
  lin k0 = sides[0].kept_count, k1 = sides[1].kept_count;
  lin classes = sides[0].class_count;
  lin most_anchors = (k0 < k1 ? k0 : k1) + 1;
  patience_tables<number> t;
  t.seen = static_cast<unsigned char *>(xcalloc(classes, 1));
  t.new_position = static_cast<number *>(xnmalloc(classes, sizeof *t.new_position));
  number *anchor_block = static_cast<number *>(xnmalloc(4 * most_anchors, sizeof *anchor_block));
  t.anchor_old = anchor_block;
  t.anchor_new = anchor_block + most_anchors;
  t.before = anchor_block + 2 * most_anchors;
  t.pile_top = anchor_block + 3 * most_anchors;

  // Made only when a range first lacks unique lines: most files never need them.
  histogram_tables<number> rare{};

  anchor_walk walk;
  start_anchor_walk(&walk, ctx, find_minimal);
  push_anchor_range(&walk, 0, k0, 0, k1);
  anchor_range r;
  while (next_anchor_range<number>(&walk, &r)) {
    if (split_at_anchors<number>(&walk, r, &t)) continue;
    if (!rare.occurrences) start_histogram_tables(&rare, classes, k0);
    if (!split_at_run<number>(&walk, r, &rare))
      search_kept_range(r.xoff, r.xlim, r.yoff, r.ylim, find_minimal, ctx);
  }
  end_anchor_walk(&walk);
  if (rare.occurrences) end_histogram_tables(&rare);

  free(anchor_block);
  free(t.new_position);
  free(t.seen);
}

}  // namespace

void patience_search(search_context *ctx, bool find_minimal) {
  if (ctx->narrow)
    patience<narrow_class>(ctx, find_minimal);
  else
    patience<lin>(ctx, find_minimal);
}
