// Allocation helpers of diff (alloc.cc).
#pragma once

#include <cstddef>

// A new string holding A, B and C one after the other.
char *concat(char const *a, char const *b, char const *c);
// A zeroed block of SIZE bytes.
void *zalloc(size_t size);

// A large table that one stage of a pair is done with, kept for a table of
// the next: its pages were faulted in and zeroed once already, where every
// page of a fresh block costs the system a zeroed page on first touch. One
// block per thread at a time (the larger of two is kept); the engine frees
// it before it returns.
void keep_block(void *block);
// SIZE bytes: the kept block when it holds that many, else a new block.
void *reuse_block(size_t size);
// Likewise, zeroed.
void *reuse_zeroed_block(size_t size);
// Frees the kept block, if any.
void free_kept_block();
