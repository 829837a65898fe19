// Reading a pair and deciding whether it is binary (input.cc).
#pragma once

#include <cstddef>

#include "src/diff/compare_options.h"
#include "src/diff/diff.h"

// A failed read is reported at once and sets read_error and at_eof, so
// that the reading of that side stops there.
void file_block_read(input_file *file, size_t size);
bool sip(input_file *file, bool skip_test);
void slurp(input_file *file);
// What reading a pair found.
enum pair_reading {
  PAIR_TEXT,        // both sides read whole as text, ready for the line stage
  PAIR_BINARY,      // to be compared as bytes; only the first blocks are read
  PAIR_IDENTICAL,   // equal bytes throughout
  PAIR_UNREADABLE,  // a read failed (and was reported)
};
// Whether reading either side failed.
bool unreadable(input_file const sides[2]);
// Reads both sides: their first blocks for the binary test (skipped with
// -a or PRETEND_BINARY), then for text the whole of both, each line ending
// in a newline. Side 1 naming side 0's file shares its buffer. With
// SETTLE_EQUAL (equal files would make the line comparison print nothing)
// two regular files of one size are compared as bytes first.
pair_reading read_pair(input_file sides[2], bool pretend_binary, bool settle_equal,
                       compare_options const *options);
