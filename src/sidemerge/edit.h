// One changed hunk: the prompt, the reply, and the edit commands.
#pragma once

#include <cstdio>

#include "src/sidemerge/line_filter.h"

// One input of the merge: its lines, the name shown in ed headers, and the
// place and size of the hunk at hand in it.
struct merge_side {
  line_filter filter;
  char const *name;
  lin line;    // the hunk's first line, counting from 1
  lin count;   // the hunk's lines
  lin passed;  // lines passed over that the filter has not yet read past
};

// Passes over LINES lines of SIDE. They are read past only once a later line
// of SIDE is wanted: when every hunk is taken from one side, the other file
// is never read.
void skip_lines(merge_side *side, lin lines);
// SIDE's lines from the next one wanted on, past the lines passed over.
line_filter *side_lines(merge_side *side);

// Starts a merge: nothing written yet, no reply read.
void begin_merge(void);
// Copies LINES lines of LF into OUTPUT. A line written before that lacks
// its newline gets one first when something follows it, so that it does
// not run into what follows.
void copy_lines(line_filter *lf, lin lines, FILE *output);

// Prompts until a reply is complete and carries it out, writing the hunk's
// version into OUTPUT and consuming both sides' lines. Updates
// *HIDE_COMMON_LINES for s and v. Returns false when the user quits.
bool edit(merge_side *left, merge_side *right, FILE *output, bool *hide_common_lines);

// Writes the hunk into the temporary file TMP for the edit command CMD
// ('\n' plain e, or one of 1 2 b d l r), consuming both sides' lines.
void write_edit_file(FILE *tmp, int cmd, merge_side *left, merge_side *right);
