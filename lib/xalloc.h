// Allocation that never returns null: exhaustion ends the program with
// "memory exhausted" and exit_failure.
#pragma once

#include <cstddef>

[[noreturn]] void xalloc_die(void);

void *xmalloc(size_t size);
void *xzalloc(size_t size);
void *xcalloc(size_t count, size_t size);
void *xrealloc(void *block, size_t size);
void *xnmalloc(size_t count, size_t size);
void *xnrealloc(void *block, size_t count, size_t size);
// Grows an array by about half (or to 128 bytes' worth when BLOCK is null);
// *COUNT is updated.
void *x2nrealloc(void *block, size_t *count, size_t size);
void *x2realloc(void *block, size_t *size);
void *xmemdup(void const *block, size_t size);
char *xstrdup(char const *text);

// Makes `operator new` failures end through xalloc_die.
void install_new_handler(void);
