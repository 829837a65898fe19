// The search of the whole kept sequences by the algorithm the options
// choose: the default search, the exact one, or one of the searches that
// anchor on rare lines and leave the stretches between anchors to the
// default search.
#include "src/diff/engine/engine.h"

void search_by_algorithm(search_context *ctx, diff_algorithm_value algorithm, bool find_minimal) {
  lin k0 = ctx->sides[0].kept_count, k1 = ctx->sides[1].kept_count;
  switch (algorithm) {
    case ALGORITHM_PATIENCE:
      patience_search(ctx, find_minimal);
      break;
    case ALGORITHM_HISTOGRAM:
      histogram_search(ctx, find_minimal);
      break;
    case ALGORITHM_MINIMAL:
      minimal_search(ctx);
      break;
    case ALGORITHM_MYERS:
      search_kept_range(0, k0, 0, k1, find_minimal, ctx);
      break;
  }
  carry_search_result(ctx);
}
