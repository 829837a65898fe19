// Internal to the side-by-side printer (format_side*.cc): one half of a row.
#pragma once

#include "src/diff/diff.h"

// Writes the part of LINE that fits in BOUND columns of a half starting at
// column INDENT; returns the columns reached from the start of the half.
lin print_half_line(char const *const *line, lin indent, lin bound);
// White space from column FROM to column TO (tabs unless -t); returns TO.
lin tab_from_to(lin from, lin to);
