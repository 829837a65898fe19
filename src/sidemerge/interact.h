// The merge loop over diff's merge-assist stream.
#pragma once

#include <cstdio>

#include "src/sidemerge/edit.h"
#include "src/sidemerge/line_filter.h"

// Merges the stream of DIFF into OUTPUT, reading LEFT's and RIGHT's
// filters in step; their names head the ed edit files. Returns false when
// the user quits or a stream line is unusable.
bool interact(line_filter *diff, merge_side *left, merge_side *right, FILE *output);
