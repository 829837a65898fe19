// Allocators that end the program instead of returning null, including
// when a size computation would overflow.
#include "lib/xalloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "lib/error.h"

void xalloc_die(void) {
  error(exit_failure, 0, "%s", _("memory exhausted"));
  abort();
}

void *xmalloc(size_t size) {
  void *p = malloc(size);
  if (!p && size != 0) xalloc_die();
  return p;
}

void *xzalloc(size_t size) { return xcalloc(size, 1); }

void *xcalloc(size_t count, size_t size) {
  size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) xalloc_die();
  void *p = calloc(count, size);
  if (!p && bytes != 0) xalloc_die();
  return p;
}

void *xrealloc(void *block, size_t size) {
  if (size == 0 && block) {
    free(block);
    return nullptr;
  }
  void *p = realloc(block, size);
  if (!p && size != 0) xalloc_die();
  return p;
}

void *xnmalloc(size_t count, size_t size) {
  size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) xalloc_die();
  return xmalloc(bytes);
}

void *xnrealloc(void *block, size_t count, size_t size) {
  size_t bytes;
  if (__builtin_mul_overflow(count, size, &bytes)) xalloc_die();
  return xrealloc(block, bytes);
}

// REQUIRES: SIZE > 0.
void *x2nrealloc(void *block, size_t *count, size_t size) {
  size_t n = *count;
  if (!block) {
    if (n == 0) {
      n = 128 / size;
      if (n == 0) n = 1;
    }
  } else {
    // Growing by half must leave the byte count representable: refuse once
    // N reaches two thirds of the largest element count (compared exactly,
    // as 3 N >= 2 (SIZE_MAX / SIZE), in wider arithmetic).
    unsigned __int128 limit = SIZE_MAX / size;
    if (3 * static_cast<unsigned __int128>(n) >= 2 * limit) xalloc_die();
    n += (n + 1) / 2;
  }
  *count = n;
  return xnrealloc(block, n, size);
}

void *x2realloc(void *block, size_t *size) { return x2nrealloc(block, size, 1); }

void *xmemdup(void const *block, size_t size) { return memcpy(xmalloc(size), block, size); }

char *xstrdup(char const *text) { return static_cast<char *>(xmemdup(text, strlen(text) + 1)); }

void install_new_handler(void) { std::set_new_handler(xalloc_die); }
