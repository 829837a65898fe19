// Moved lines (moved.cc): blocks of removed lines that come back as added
// lines elsewhere in the pair, and of added lines that were removed
// elsewhere, for --color-moved.
#pragma once

#include "src/diff/diff.h"

// The marks of one changed line.
enum {
  MOVED_LINE = 1,       // part of a moved block
  MOVED_ALTERNATE = 2,  // of a block next to the one before it: the other colour
  MOVED_DIMMED = 4,     // inside a block, away from its borders with others
};

struct moved_lines {
  // Per middle line of each side, its marks; both null while the moved
  // colours are off.
  unsigned char *mark[2];
};

// Finds the moved lines of SCRIPT when the output is coloured and
// --color-moved asks for them; otherwise leaves MOVED empty.
void find_moved_lines(input_file const sides[2], change_record const *script,
                      moved_lines *moved);
void free_moved_lines(moved_lines *moved);

inline unsigned moved_mark(moved_lines const *moved, int side, lin i) {
  return moved && moved->mark[side] ? moved->mark[side][i] : 0;
}
