// Hunks of an edit script (hunks.cc): line numbers and ranges, the kind of
// a hunk, and the walk that cuts a script into hunks for a printer.
#pragma once

#include "src/diff/diff.h"

// Hunk kinds returned by analyze_hunk.
enum { HUNK_DELETES = 1, HUNK_INSERTS = 2 };

lin translate_line_number(input_file const *file, lin i);
void translate_range(input_file const *file, lin a, lin b, lin *aptr, lin *bptr);
void print_number_range(char sepchar, input_file const *file, lin a, lin b);
int analyze_hunk(input_file const sides[2], change_record *hunk, lin *first0, lin *last0,
                 lin *first1, lin *last1);
change_record *find_change(change_record *start);
change_record *find_reverse_change(change_record *start);
// Prints one hunk of the pair; the hunk's last change ends the list.
typedef void (*hunk_printer)(input_file const sides[2], change_record *hunk);
void print_script(input_file const sides[2], change_record *script,
                  change_record *(*hunkfun)(change_record *), hunk_printer printfun);
