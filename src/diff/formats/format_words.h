// The body of a unified hunk shown word by word (format_words.cc).
#pragma once

#include "src/diff/compare_options.h"
#include "src/diff/diff.h"

// Prints the lines of HUNK from FIRST0 to LAST0 of file 0 (the unchanged
// ones) and the changes of HUNK word by word, in settings.word_diff's form;
// the words are compared with the search the OPTIONS choose.
void print_word_diff_lines(input_file const sides[2], change_record *hunk,
                           compare_options const *options, lin first0, lin last0, lin first1,
                           lin last1);
