// What the sidemerge tests need to know of diff's side-by-side rows at the
// default width (130 columns, tab stops every 8): short tab-free lines only.
#pragma once

#include <string>

// White space from column FROM to column TO: tabs while a whole tab fits,
// then spaces.
inline std::string side_pad(size_t from, size_t to) {
  std::string s;
  while ((from / 8 + 1) * 8 <= to) {
    s += '\t';
    from = (from / 8 + 1) * 8;
  }
  s.append(to - from, ' ');
  return s;
}

// One row: LEFT, the GUTTER character (' ' for an unchanged row) at column
// 62, and RIGHT from column 64.
inline std::string side_row(std::string const &left, char gutter, std::string const &right) {
  std::string s = left;
  size_t column = left.size();
  if (gutter != ' ') {
    s += side_pad(column, 62);
    s += gutter;
    column = 63;
  }
  if (!right.empty()) s += side_pad(column, 64) + right;
  return s + "\n";
}
