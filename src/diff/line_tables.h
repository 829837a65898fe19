// Internal to the line stage (lines.cc, classes.cc, line_compare.cc): growth
// of the line tables and the byte classes the hashing and comparison share.
#pragma once

#include "src/diff/diff.h"

// Doubles line_starts (keeping its retained prefix entries below index 0)
// and line_class. REQUIRES: the tables are full.
void grow_line_tables(input_file *file);

// Splits the middle of FILE into lines, gives each its class, then records
// the trailing context lines and the closing entry.
void find_and_hash_each_line(input_file *file);

// Whether the output style reads lines as an ed script does: the appended
// newline of an incomplete last line then counts as part of the line.
inline bool ed_like_style() {
  return output_style == STYLE_ED || output_style == STYLE_FORWARD_ED;
}

// Byte tables from the locale's single-byte classification, built once.
struct byte_tables {
  bool space[256];          // white space, newline included
  unsigned char lower[256]; // lower-case mapping
};
byte_tables const &locale_bytes();
