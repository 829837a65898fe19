// Internal to the line stage (lines.cc, classes.cc, line_compare.cc): growth
// of the line tables and the byte classes the hashing and comparison share.
#pragma once

#include <sys/mman.h>

#include <cstdint>

#include "src/diff/compare_options.h"
#include "src/diff/diff.h"

// Asks for huge pages behind the whole 2 MiB pages inside a large table:
// small pages cost a TLB miss per random access and a fault per 4 KiB.
// Given only where bench/memory.sh shows that it pays: the file buffers,
// the class table and its buckets, the occurrence counts and the kept
// classes. The line tables grow past what they use, and huge pages there
// cost megabytes of memory and gain no time. Only a hint.
inline void advise_huge_pages(void *block, size_t size) {
#ifdef MADV_HUGEPAGE
  uintptr_t const huge = 2 * 1024 * 1024;
  if (size < 2 * huge) return;
  uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + huge - 1) & ~(huge - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~(huge - 1);
  if (begin < end) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)size;
#endif
}

// Gives back the pages of FILE's mapping that lie wholly inside [FROM, TO)
// and were only ever read (lines.cc): they come back from the file when
// next touched, so a pass done with a stretch of text need not hold it.
// Nothing for a buffer that is not mapped, and never a page that was
// written (the last one, the room behind it, text that
// --strip-trailing-cr moved).
void drop_read_pages(input_file const *file, char const *from, char const *to);

// The common prefix and suffix and the line tables (lines.cc).
void find_identical_ends(input_file sides[2], compare_options const *options);

// Doubles line_starts (keeping its retained prefix entries below index 0)
// and line_class. REQUIRES: the tables are full.
void grow_line_tables(input_file *file);

// Byte tables from the locale's single-byte classification, built once.
struct byte_tables {
  bool space[256];           // white space, newline included
  unsigned char lower[256];  // lower-case mapping
};
byte_tables const &locale_bytes();
