// The search for a shortest edit script between the kept class sequences.
// The method is the linear-space refinement of Eugene W. Myers, "An O(ND)
// Difference Algorithm and Its Variations", Algorithmica 1 (1986), 251-266:
// a forward and a backward search for the furthest-reaching paths of each
// cost D run on the diagonals at once until they overlap; the snake where
// they meet splits the problem, and each half is searched the same way. The
// time is O((N+M)D) and the space O(N+M). A cost limit and an optional
// heuristic bound the time on large, very different inputs, at the price
// of a script that may not be the shortest.
#include <cstring>

#include "lib/xalloc.h"
#include "src/diff/alloc.h"
#include "src/diff/diff.h"
#include "src/diff/engine/engine.h"

namespace {

// A snake longer than this is "big" for the heuristic, which also wants
// this many equal elements next to the split it picks. Twenty lines in a
// row that match are rare by chance even in text full of blank lines and
// lone braces, yet common wherever two files really share a stretch, so a
// split there is unlikely to cut through what a minimal script would keep.
constexpr lin SNAKE_LIMIT = 20;

// The heuristic waits this many cost steps: below it the exact search of a
// split costs at most this many passes over the live diagonals, too little
// to be worth a script that may be longer than the shortest.
constexpr lin HEURISTIC_MIN_COST = 200;

// The heuristic takes a diagonal only when its progress (old and new
// elements passed, x + y) exceeds this many times its cost plus its
// distance from the middle diagonal: then at most about one step in twelve
// along it was an edit, the mark of a path running through common text.
constexpr lin HEURISTIC_PROGRESS_FACTOR = 12;

// Without the heuristic, the search of one split gives up at a cost of
// about twice the square root of the number of diagonals, but never below
// this: small inputs always get the shortest script. The square root keeps
// each split near O((N+M) sqrt(N+M)) even when the files have nothing in
// common; 256 is where that bound stops mattering against the reading of
// the files.
constexpr lin MIN_COST_LIMIT = 256;

// How many diagonals ahead the search fetches the elements it will compare.
// The starts of far diagonals lie in unrelated parts of the class arrays,
// so each fetch is a likely cache miss; 64 diagonals of short snakes take
// about as long as a fetch from memory, so the data arrives just in time.
constexpr lin PREFETCH_DISTANCE = 64;

struct partition {
  lin mid0, mid1;       // the split point
  bool minimal_before;  // search the part before it exactly
  bool minimal_after;   // and the part after it
};

inline lin magnitude(lin v) { return v < 0 ? -v : v; }

// The forward point furthest along and the backward point furthest back
// decide the split once the search has become too expensive.
void split_at_cost_limit(lin xoff, lin xlim, lin yoff, lin ylim, lin fmin, lin fmax, lin bmin,
                         lin bmax, search_context const *ctx, partition *part) {
  lin const *fd = ctx->forward_reach, *bd = ctx->backward_reach;
  lin fxybest = -1, fxbest = 0;
  for (lin d = fmax; d >= fmin; d -= 2) {
    lin x = fd[d] < xlim ? fd[d] : xlim, y = x - d;
    if (ylim < y) x = ylim + d, y = ylim;
    if (fxybest < x + y) fxybest = x + y, fxbest = x;
  }
  lin bxybest = INT64_MAX, bxbest = 0;
  for (lin d = bmax; d >= bmin; d -= 2) {
    lin x = bd[d] > xoff ? bd[d] : xoff, y = x - d;
    if (y < yoff) x = yoff + d, y = yoff;
    if (x + y < bxybest) bxybest = x + y, bxbest = x;
  }
  if ((xlim + ylim) - bxybest < fxybest - (xoff + yoff)) {
    *part = partition{fxbest, fxybest - fxbest, true, false};
  } else {
    *part = partition{bxbest, bxybest - bxbest, false, true};
  }
}

// After a big snake, a diagonal that has got far for its cost and ends in
// SNAKE_LIMIT equal elements is taken as the split. Returns whether one was.
// V is the progress x + y along diagonal D, measured from the corner the
// search starts from.
template <typename number>
bool split_by_heuristic(lin xoff, lin xlim, lin yoff, lin ylim, lin fmin, lin fmax, lin bmin,
                        lin bmax, lin cost, search_context const *ctx, partition *part) {
  lin const *fd = ctx->forward_reach, *bd = ctx->backward_reach;
  number const *xv = static_cast<number const *>(ctx->old_seq);
  number const *yv = static_cast<number const *>(ctx->new_seq);
  lin fmid = xoff - yoff, bmid = xlim - ylim;
  lin best = 0;
  for (lin d = fmax; d >= fmin; d -= 2) {
    lin dd = d - fmid, x = fd[d], y = x - d, v = 2 * (x - xoff) - dd;
    if (v > HEURISTIC_PROGRESS_FACTOR * (cost + magnitude(dd)) && v > best &&
        xoff + SNAKE_LIMIT <= x && x < xlim && yoff + SNAKE_LIMIT <= y && y < ylim) {
      lin k = 1;
      while (k <= SNAKE_LIMIT && xv[x - k] == yv[y - k]) k++;
      if (k > SNAKE_LIMIT) best = v, *part = partition{x, y, true, false};
    }
  }
  if (best > 0) return true;
  for (lin d = bmax; d >= bmin; d -= 2) {
    lin dd = d - bmid, x = bd[d], y = x - d, v = 2 * (xlim - x) + dd;
    if (v > HEURISTIC_PROGRESS_FACTOR * (cost + magnitude(dd)) && v > best && xoff < x &&
        x <= xlim - SNAKE_LIMIT && yoff < y && y <= ylim - SNAKE_LIMIT) {
      lin k = 0;
      while (k < SNAKE_LIMIT && xv[x + k] == yv[y + k]) k++;
      if (k == SNAKE_LIMIT) best = v, *part = partition{x, y, false, true};
    }
  }
  return best > 0;
}

// Finds the split of old_seq[xoff, xlim) and new_seq[yoff, ylim).
// REQUIRES: both ranges are non-empty, and their first elements differ, as
// do their last elements.
template <typename number>
void diag(lin xoff, lin xlim, lin yoff, lin ylim, bool find_minimal, partition *part,
          search_context *ctx) {
  lin *const fd = ctx->forward_reach, *const bd = ctx->backward_reach;
  number const *const xv = static_cast<number const *>(ctx->old_seq);
  number const *const yv = static_cast<number const *>(ctx->new_seq);
  lin const dmin = xoff - ylim, dmax = xlim - yoff;
  lin const fmid = xoff - yoff, bmid = xlim - ylim;
  lin fmin = fmid, fmax = fmid, bmin = bmid, bmax = bmid;
  bool const odd = (fmid - bmid) & 1;
  fd[fmid] = xoff;
  bd[bmid] = xlim;

  for (lin cost = 1;; cost++) {
    bool big_snake = false;

    // The fill values outside the live range never win a comparison.
    if (fmin > dmin)
      fd[--fmin - 1] = -1;
    else
      ++fmin;
    if (fmax < dmax)
      fd[++fmax + 1] = -1;
    else
      --fmax;
    for (lin d = fmax; d >= fmin; d -= 2) {
      // The starts of later diagonals of this step are already known:
      // fetch their elements early, as they lie far apart.
      lin ahead = d - 2 * PREFETCH_DISTANCE;
      if (ahead >= fmin) {
        lin x = fd[ahead - 1] < fd[ahead + 1] ? fd[ahead + 1] : fd[ahead - 1] + 1;
        __builtin_prefetch(xv + x);
        __builtin_prefetch(yv + x - ahead);
      }
      lin lo = fd[d - 1], hi = fd[d + 1];
      lin x0 = lo < hi ? hi : lo + 1;
      lin x = x0, y = x0 - d;
      while (x < xlim && y < ylim && xv[x] == yv[y]) x++, y++;
      if (x - x0 > SNAKE_LIMIT) big_snake = true;
      fd[d] = x;
      if (odd && bmin <= d && d <= bmax && bd[d] <= x) {
        *part = partition{x, y, true, true};
        return;
      }
    }

    if (bmin > dmin)
      bd[--bmin - 1] = INT64_MAX;
    else
      ++bmin;
    if (bmax < dmax)
      bd[++bmax + 1] = INT64_MAX;
    else
      --bmax;
    for (lin d = bmax; d >= bmin; d -= 2) {
      lin ahead = d - 2 * PREFETCH_DISTANCE;
      if (ahead >= bmin) {
        lin x = bd[ahead - 1] < bd[ahead + 1] ? bd[ahead - 1] : bd[ahead + 1] - 1;
        __builtin_prefetch(xv + x - 1);
        __builtin_prefetch(yv + x - 1 - ahead);
      }
      lin lo = bd[d - 1], hi = bd[d + 1];
      lin x0 = lo < hi ? lo : hi - 1;
      lin x = x0, y = x0 - d;
      while (xoff < x && yoff < y && xv[x - 1] == yv[y - 1]) x--, y--;
      if (x0 - x > SNAKE_LIMIT) big_snake = true;
      bd[d] = x;
      if (!odd && fmin <= d && d <= fmax && x <= fd[d]) {
        *part = partition{x, y, true, true};
        return;
      }
    }

    if (find_minimal) continue;
    if (cost > HEURISTIC_MIN_COST && big_snake && ctx->use_heuristic &&
        split_by_heuristic<number>(xoff, xlim, yoff, ylim, fmin, fmax, bmin, bmax, cost, ctx, part))
      return;
    if (cost >= ctx->cost_limit) {
      split_at_cost_limit(xoff, xlim, yoff, ylim, fmin, fmax, bmin, bmax, ctx, part);
      return;
    }
  }
}

struct search_range {
  lin xoff, xlim, yoff, ylim;
  bool find_minimal;
};

}  // namespace

void init_search_context(search_context *ctx, input_file sides[2], compare_options const *options) {
  lin k0 = sides[0].kept_count, k1 = sides[1].kept_count;
  lin diagonals = k0 + k1 + 3;
  ctx->table = static_cast<lin *>(xnmalloc(2 * diagonals, sizeof(lin)));
  ctx->forward_reach = ctx->table + k1 + 1;
  ctx->backward_reach = ctx->table + diagonals + k1 + 1;
  ctx->old_seq = sides[0].kept_class;
  ctx->new_seq = sides[1].kept_class;
  ctx->narrow = sides[0].narrow_classes;
  ctx->old_kept_changed = static_cast<char *>(zalloc(static_cast<size_t>(k0 + k1 + 1)));
  ctx->new_kept_changed = ctx->old_kept_changed + k0;
  ctx->sides = sides;
  ctx->use_heuristic = options->speed_large_files;
  // The power of two between the square root of the diagonal count and
  // twice it.
  lin limit = 1;
  for (lin t = diagonals; t != 0; t /= 4) limit *= 2;
  ctx->cost_limit = limit < MIN_COST_LIMIT ? MIN_COST_LIMIT : limit;
}

void free_search_context(search_context *ctx) {
  free(ctx->table);
  free(ctx->old_kept_changed);
  ctx->table = ctx->forward_reach = ctx->backward_reach = nullptr;
  ctx->old_kept_changed = ctx->new_kept_changed = nullptr;
}

// Splits and settles ranges until every kept line is known to be common or
// changed.
template <typename number>
static void search_kept(lin xoff, lin xlim, lin yoff, lin ylim, bool find_minimal,
                        search_context *ctx) {
  number const *xv = static_cast<number const *>(ctx->old_seq);
  number const *yv = static_cast<number const *>(ctx->new_seq);
  // Pending ranges, the part before a split on top so that parts are
  // settled in order; an explicit stack keeps deep splits off the C stack.
  search_range *stack = nullptr;
  size_t depth = 0, allocated = 0;
  search_range range{xoff, xlim, yoff, ylim, find_minimal};
  for (;;) {
    while (range.xoff < range.xlim && range.yoff < range.ylim && xv[range.xoff] == yv[range.yoff])
      range.xoff++, range.yoff++;
    while (range.xoff < range.xlim && range.yoff < range.ylim &&
           xv[range.xlim - 1] == yv[range.ylim - 1])
      range.xlim--, range.ylim--;

    if (range.xoff == range.xlim || range.yoff == range.ylim) {
      memset(ctx->new_kept_changed + range.yoff, 1, range.ylim - range.yoff);
      memset(ctx->old_kept_changed + range.xoff, 1, range.xlim - range.xoff);
      if (depth == 0) break;
      range = stack[--depth];
      continue;
    }

    partition part;
    diag<number>(range.xoff, range.xlim, range.yoff, range.ylim, range.find_minimal, &part, ctx);
    if (depth == allocated)
      stack = static_cast<search_range *>(x2nrealloc(stack, &allocated, sizeof *stack));
    stack[depth++] = search_range{part.mid0, range.xlim, part.mid1, range.ylim, part.minimal_after};
    range = search_range{range.xoff, part.mid0, range.yoff, part.mid1, part.minimal_before};
  }
  free(stack);
}

// The kept lines are the lines discarding left unflagged, in order: the
// Nth of them takes the search's verdict on kept line N.
static void carry_kept_changes(input_file *file, char const *kept_changed) {
  char *flags = file->change_flags;
  lin k = 0;
  for (lin i = 0; i < file->middle_lines; i++)
    if (!flags[i]) flags[i] = kept_changed[k++];
}

void search_kept_range(lin xoff, lin xlim, lin yoff, lin ylim, bool find_minimal,
                       search_context *ctx) {
  if (ctx->narrow)
    search_kept<narrow_class>(xoff, xlim, yoff, ylim, find_minimal, ctx);
  else
    search_kept<lin>(xoff, xlim, yoff, ylim, find_minimal, ctx);
}

void carry_search_result(search_context *ctx) {
  carry_kept_changes(&ctx->sides[0], ctx->old_kept_changed);
  carry_kept_changes(&ctx->sides[1], ctx->new_kept_changed);
}

void compareseq(lin xoff, lin xlim, lin yoff, lin ylim, bool find_minimal, search_context *ctx) {
  search_kept_range(xoff, xlim, yoff, ylim, find_minimal, ctx);
  carry_search_result(ctx);
}
