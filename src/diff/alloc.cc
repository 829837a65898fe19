// Small allocation helpers of diff: a string joined from three, and a
// zeroed block.

#include "src/diff/alloc.h"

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
