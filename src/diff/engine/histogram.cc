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

template <typename number>
void histogram(search_context *ctx, bool find_minimal) {
  input_file const *sides = ctx->sides;
  lin k0 = sides[0].kept_count, k1 = sides[1].kept_count;
  lin classes = sides[0].class_count;
  histogram_tables<number> t;
  start_histogram_tables(&t, classes, k0);

  anchor_walk walk;
  start_anchor_walk(&walk, ctx, find_minimal);
  push_anchor_range(&walk, 0, k0, 0, k1);
  anchor_range r;
  while (next_anchor_range<number>(&walk, &r))
    if (!split_at_run<number>(&walk, r, &t))
      search_kept_range(r.xoff, r.xlim, r.yoff, r.ylim, find_minimal, ctx);
  end_anchor_walk(&walk);

  end_histogram_tables(&t);
}

}  // namespace

void histogram_search(search_context *ctx, bool find_minimal) {
  if (ctx->narrow)
    histogram<narrow_class>(ctx, find_minimal);
  else
    histogram<lin>(ctx, find_minimal);
}
