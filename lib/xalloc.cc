// Allocators that end the program instead of returning null.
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

void *x2nrealloc(void *block, size_t *count, size_t size) {
  size_t n = *count;
  if (!block) {
    if (n == 0) {
      n = 128 / size;
      if (n == 0) n = 1;
    }
  } else {
    if (n >= SIZE_MAX / 3 * 2 / size) xalloc_die();
    n += (n + 1) / 2;
  }
  *count = n;
  return xnrealloc(block, n, size);
}

void *x2realloc(void *block, size_t *size) { return x2nrealloc(block, size, 1); }

void *xmemdup(void const *block, size_t size) {
  return memcpy(xmalloc(size), block, size);
}

char *xstrdup(char const *text) {
  return static_cast<char *>(xmemdup(text, strlen(text) + 1));
}

void install_new_handler(void) { std::set_new_handler(xalloc_die); }
