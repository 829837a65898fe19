// Small allocation helpers of diff (alloc.cc).
#pragma once

#include <cstddef>

// A new string holding A, B and C one after the other.
char *concat(char const *a, char const *b, char const *c);
// A zeroed block of SIZE bytes.
void *zalloc(size_t size);
