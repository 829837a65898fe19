// Reading a pair and deciding whether it is binary (input.cc).
#pragma once

#include <cstddef>

#include "src/diff/diff.h"

void file_block_read(input_file *file, size_t size);
bool sip(input_file *file, bool skip_test);
void slurp(input_file *file);
// Reads both sides; true when the pair is to be compared as bytes.
bool read_files(input_file sides[2], bool pretend_binary);
// Whether reading SIDE gives exactly the size in its status.
bool size_is_known(input_file const *side);
