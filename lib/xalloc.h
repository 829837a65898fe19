// Allocation that never returns null: exhaustion ends the program with
// "memory exhausted" and exit_failure.
#pragma once

#include <cstddef>

[[noreturn]] void xalloc_die(void);

void *xmalloc(size_t size);
void *xzalloc(size_t size);
void *xcalloc(size_t count, size_t size);
// SIZE 0 with a non-null BLOCK frees it and returns null.
void *xrealloc(void *block, size_t size);
// COUNT elements of SIZE bytes; a product that overflows ends the program.
void *xnmalloc(size_t count, size_t size);
void *xnrealloc(void *block, size_t count, size_t size);
// Grows an array of *COUNT elements of SIZE bytes and updates *COUNT: a
// null BLOCK gets *COUNT elements, or 128 bytes' worth (at least one) when
// *COUNT is 0; otherwise *COUNT grows by half, rounded up, and the program
// ends once *COUNT reaches two thirds of the largest element count.
// REQUIRES: SIZE > 0.
void *x2nrealloc(void *block, size_t *count, size_t size);
void *x2realloc(void *block, size_t *size);
void *xmemdup(void const *block, size_t size);
char *xstrdup(char const *text);

// Makes `operator new` failures end through xalloc_die.
void install_new_handler(void);
