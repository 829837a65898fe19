// The line stage (lines.cc, classes.cc, line_compare.cc): the common
// prefix and suffix, the line tables, the equivalence classes.
#pragma once

#include <cstddef>

#include "src/diff/compare_options.h"
#include "src/diff/diff.h"

// Splits and classifies the lines of a pair that read_pair read as text:
// the common prefix and suffix, the line tables and the classes of both
// sides.
void prepare_lines(input_file sides[2], compare_options const *options);
lin guess_lines(lin lines, size_t bytes, size_t size);
// Whether lines A and B differ under the options' white-space mode, case
// folding and tab size.
bool lines_differ(char const *a, char const *b, compare_options const *options);
