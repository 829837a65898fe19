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
// Reads both sides; true when the pair is to be compared as bytes, else
// the line tables and classes are built.
bool read_files(input_file sides[2], bool pretend_binary, compare_options const *options);
enum pair_reading {
  PAIR_TEXT,       // as read_files gives text
  PAIR_BINARY,     // as read_files gives binary
  PAIR_IDENTICAL,  // equal bytes throughout, and no line work done
  PAIR_UNREADABLE,  // a read failed (and was reported); no line work done
};
// Whether reading either side failed.
bool unreadable(input_file const sides[2]);
// read_files, but with SETTLE_EQUAL (equal files would make the line
// comparison print nothing) two regular files of one size are compared as
// bytes first.
pair_reading read_pair(input_file sides[2], bool pretend_binary, bool settle_equal,
                       compare_options const *options);
// Whether reading SIDE gives exactly the size in its status.
bool size_is_known(input_file const *side);
