// Emphasis inside changed lines (emphasis.cc): where a change replaces
// lines one for one, each removed line is paired with the added line in the
// same place, and the parts of a similar pair that differ are found.
#pragma once

#include "src/diff/compare_options.h"
#include "src/diff/diff.h"
#include "src/diff/output/moved.h"
#include "src/diff/output/output.h"
#include "src/diff/output/words.h"

struct change_emphasis {
  lin pairs;  // the lines paired on each side; 0 when the change pairs none
  // Line K of side S is emphasised at parts[S].words[first_part[S][K]] up
  // to first_part[S][K + 1].
  lin *first_part[2];
  word_list parts[2];
};

// Pairs the lines of CHANGE when it removes as many lines as it adds, and
// finds the parts to emphasise in each pair that has enough in common.
void find_change_emphasis(input_file const sides[2], change_record const *change,
                          compare_options const *options, change_emphasis *emphasis);
void free_change_emphasis(change_emphasis *emphasis);

// The parts of line K (counted from the change's first line) of SIDE.
inline word_token const *emphasis_parts(change_emphasis const *emphasis, int side, lin k,
                                        lin *count) {
  if (k >= emphasis->pairs) {
    *count = 0;
    return nullptr;
  }
  lin first = emphasis->first_part[side][k];
  *count = emphasis->first_part[side][k + 1] - first;
  return emphasis->parts[side].words + first;
}

// How line LINE of SIDE, line K of its change, is painted: in the moved
// colours when it belongs to a moved block, else in the colour of its side
// with the parts EMPHASIS found. Added lines show white space at their end.
line_paint changed_line_paint(moved_lines const *moved, change_emphasis const *emphasis, int side,
                              lin line, lin k);
