// The search behind --diff-algorithm=minimal: a shortest script, by the
// method that suits the pair. Where the lines of both sides pair up in few
// ways (each kept line equals few lines of the other side, as when every
// line is distinct but their order differs), a longest common subsequence
// is found by the method of Hunt and Szymanski, "A Fast Algorithm for
// Computing Longest Common Subsequences", CACM 20 (1977), 350-353: each
// match extends the shortest-ending chain it can, kept in increasing
// order and found by binary search, in O((R + N) log N) time for R matching
// pairs. Otherwise R grows with the square of the lines and the exact
// diagonal search, O((N + M) D), is the better bound.
#include <cstdint>
#include <cstring>

#include "lib/xalloc.h"
#include "src/diff/diff.h"
#include "src/diff/engine/engine.h"

namespace {

// The matching pairs may be at most this many times the kept lines for the
// chain method to be used.
constexpr uint64_t MATCHES_PER_LINE = 4;

struct chain_link {
  lin old_index, new_index;
  lin before;  // the link this one extends, or -1
};

// The number of pairs (i, j) with old[i] equal to new[j], or a number past
// LIMIT once it exceeds LIMIT. COUNT is zeroed per class on entry.
template <typename number>
uint64_t matching_pairs(number const *xv, lin n, number const *yv, lin m, lin *count,
                        uint64_t limit) {
  for (lin j = 0; j < m; j++) count[yv[j]]++;
  uint64_t pairs = 0;
  for (lin i = 0; i < n && pairs <= limit; i++) pairs += static_cast<uint64_t>(count[xv[i]]);
  return pairs;
}

template <typename number>
bool chain_search(search_context *ctx) {
  lin n = ctx->sides[0].kept_count, m = ctx->sides[1].kept_count;
  number const *xv = static_cast<number const *>(ctx->old_seq);
  number const *yv = static_cast<number const *>(ctx->new_seq);
  lin classes = ctx->sides[0].class_count;
  uint64_t limit = MATCHES_PER_LINE * static_cast<uint64_t>(n + m) + 1024;

  // The positions of each class on the new side, by counting sort: class
  // c's run starts at start[c] and ends at start[c + 1].
  lin *start = static_cast<lin *>(xcalloc(static_cast<size_t>(classes) + 1, sizeof *start));
  if (matching_pairs(xv, n, yv, m, start + 1, limit) > limit) {
    free(start);
    return false;
  }
  for (lin c = 0; c < classes; c++) start[c + 1] += start[c];
  lin *positions = static_cast<lin *>(xnmalloc(m ? m : 1, sizeof *positions));
  {
    lin *fill = static_cast<lin *>(xnmalloc(classes, sizeof *fill));
    for (lin c = 0; c < classes; c++) fill[c] = start[c];
    for (lin j = 0; j < m; j++) positions[fill[yv[j]]++] = j;
    free(fill);
  }

  // ends[k]: the least new index that ends a common subsequence of k + 1
  // elements, increasing in k; tail[k]: the link that ends it.
  lin *ends = static_cast<lin *>(xnmalloc(m + 1, sizeof *ends));
  lin *tail = static_cast<lin *>(xnmalloc(m + 1, sizeof *tail));
  lin length = 0;
  chain_link *links = nullptr;
  size_t link_count = 0, link_alloc = 0;
  for (lin i = 0; i < n; i++) {
    lin c = xv[i];
    // From the last position down, so that one old element never extends a
    // chain that it ends itself.
    for (lin p = start[c + 1]; p-- > start[c];) {
      lin j = positions[p];
      lin lo = 0, hi = length;
      while (lo < hi) {
        lin mid = lo + (hi - lo) / 2;
        if (ends[mid] < j)
          lo = mid + 1;
        else
          hi = mid;
      }
      if (lo < length && ends[lo] == j) continue;
      if (link_count == link_alloc)
        links = static_cast<chain_link *>(x2nrealloc(links, &link_alloc, sizeof *links));
      links[link_count] = chain_link{i, j, lo ? tail[lo - 1] : -1};
      ends[lo] = j;
      tail[lo] = static_cast<lin>(link_count++);
      if (lo == length) length++;
    }
  }

  // Every element is changed but those of the chain.
  memset(ctx->old_kept_changed, 1, static_cast<size_t>(n > 0 ? n : 0));
  memset(ctx->new_kept_changed, 1, static_cast<size_t>(m > 0 ? m : 0));
  for (lin k = length ? tail[length - 1] : -1; k >= 0; k = links[k].before) {
    ctx->old_kept_changed[links[k].old_index] = 0;
    ctx->new_kept_changed[links[k].new_index] = 0;
  }
  free(links);
  free(tail);
  free(ends);
  free(positions);
  free(start);
  return true;
}

}  // namespace

void minimal_search(search_context *ctx) {
  bool done = ctx->narrow ? chain_search<narrow_class>(ctx) : chain_search<lin>(ctx);
  if (!done)
    search_kept_range(0, ctx->sides[0].kept_count, 0, ctx->sides[1].kept_count, true, ctx);
}
