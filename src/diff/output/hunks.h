// Hunks of an edit script (hunks.cc): line numbers and ranges, the kind of
// a hunk, and the walk that cuts a script into hunks for a printer.
#pragma once

#include "src/diff/compare_options.h"
#include "src/diff/diff.h"

// Hunk kinds returned by analyze_hunk.
enum { HUNK_DELETES = 1, HUNK_INSERTS = 2 };

lin translate_line_number(input_file const *file, lin i);
void translate_range(input_file const *file, lin a, lin b, lin *aptr, lin *bptr);
void print_number_range(char sepchar, input_file const *file, lin a, lin b);
// The lines a hunk deletes and inserts, and its kind: HUNK_DELETES and
// HUNK_INSERTS, or 0 when the options make every line of it ignorable.
int analyze_hunk(input_file const sides[2], change_record *hunk, compare_options const *options,
                 lin *first0, lin *last0, lin *first1, lin *last1);
// Whether the options can make a hunk ignorable at all.
inline bool hunks_can_be_ignored(compare_options const *options) {
  return options->ignore_blank_lines || options->ignore_regexp;
}

// A printer of one style walks the script through print_script with two
// callbacks and a record of its own, STATE, which both get back on every
// call: whatever the printer carries from one hunk to the next (the lines
// printed so far, the last function line found) lives there, never in
// globals, so each printer is a plain record and its functions.
//
// Returns the last change of the hunk that begins at START.
typedef change_record *(*hunk_finder)(void *state, change_record *start);
// Prints one hunk of the pair; the hunk's last change ends the list.
typedef void (*hunk_printer)(void *state, input_file const sides[2], change_record *hunk);
// Every change a hunk of its own, in the order of the script.
change_record *find_change(void *state, change_record *start);
change_record *find_reverse_change(void *state, change_record *start);
void print_script(input_file const sides[2], change_record *script, hunk_finder find_hunk_end,
                  hunk_printer print_hunk, void *state);
