// Allocation helpers of diff: a string joined from three, a zeroed block,
// and the one large block kept from a stage of a pair for the next.

#include "src/diff/alloc.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "lib/xalloc.h"

char *concat(char const *a, char const *b, char const *c) {
  size_t la = strlen(a), lb = strlen(b), lc = strlen(c);
  char *r = static_cast<char *>(xmalloc(la + lb + lc + 1));
  memcpy(r, a, la);
  memcpy(r + la, b, lb);
  memcpy(r + la + lb, c, lc + 1);
  return r;
}

void *zalloc(size_t size) { return xzalloc(size); }

namespace {

thread_local void *kept_block;

}  // namespace

void keep_block(void *block) {
  if (kept_block && malloc_usable_size(kept_block) > malloc_usable_size(block)) {
    free(block);
    return;
  }
  free(kept_block);
  kept_block = block;
}

void *reuse_block(size_t size) {
  if (kept_block && malloc_usable_size(kept_block) >= size) {
    void *block = kept_block;
    kept_block = nullptr;
    return block;
  }
  return xmalloc(size);
}

void *reuse_zeroed_block(size_t size) {
  if (kept_block && malloc_usable_size(kept_block) >= size)
    return memset(reuse_block(size), 0, size);
  return xzalloc(size);
}

void free_kept_block() {
  free(kept_block);
  kept_block = nullptr;
}
