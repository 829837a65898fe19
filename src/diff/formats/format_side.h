// Internal to the side-by-side printer (format_side*.cc): one half of a row.
#pragma once

#include "src/diff/diff.h"

// An escape sequence, or two, written when a half line reaches AT: colours
// change within a line without taking a column.
struct paint_event {
  char const *at;
  char const *first;
  char const *second;
};

// Writes the part of LINE that fits in BOUND columns of a half starting at
// column INDENT; returns the columns reached from the start of the half.
// The COUNT EVENTS, in the order of their places, are written as the line
// reaches them, those past the bound too, so that what they open is closed.
lin print_half_line(char const *const *line, lin indent, lin bound,
                    paint_event const *events = nullptr, lin count = 0);
// White space from column FROM to column TO (tabs unless -t); returns TO.
lin tab_from_to(lin from, lin to);
