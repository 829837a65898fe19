// The line stage (lines.cc, classes.cc, line_compare.cc): the common
// prefix and suffix, the line tables, the equivalence classes.
#pragma once

#include <cstddef>

#include "src/diff/compare_options.h"
#include "src/diff/diff.h"

// The line half of read_files: tables and classes for both sides.
void read_lines(input_file sides[2], compare_options const *options);
void prepare_text(input_file *file, compare_options const *options);
void find_identical_ends(input_file sides[2], compare_options const *options);
lin guess_lines(lin lines, size_t bytes, size_t size);
// Whether lines A and B differ under the options' white-space mode, case
// folding and tab size.
bool lines_differ(char const *a, char const *b, compare_options const *options);
