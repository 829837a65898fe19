// The merge loop over diff's merge-assist stream.
#pragma once

#include <cstdio>

#include "src/sidemerge/edit.h"
#include "src/sidemerge/line_filter.h"

// diff's merge-assist stream.
struct merge_stream {
  line_filter filter;
  // Unchanged runs come with their rows; diff leaves them out when it was
  // told to suppress common lines, until the user asks to see them.
  bool rows_of_runs;
};

enum merge_end {
  MERGE_DONE,        // the stream ended where it should
  MERGE_QUIT,        // the user quit, or the replies ended
  MERGE_BAD_STREAM,  // a stream line too long or cut short
};

struct merge_progress {
  lin blocks;       // block lines read, unchanged runs and hunks
  lin messages;     // messages of diff shown
  lin hunks_done;   // changed hunks merged into the output
  lin hunks;        // changed hunks in the stream; -1 when a quit left it unknown
};

// Merges the stream of DIFF into OUTPUT, reading LEFT's and RIGHT's
// filters in step; their names head the ed edit files. After a quit the
// rest of the stream is read only to count its hunks. Should the rows of
// unchanged runs be asked for while the stream has none, diff is started
// again with them and its stream taken up where the merge stands.
merge_end interact(merge_stream *diff, merge_side *left, merge_side *right, FILE *output,
                   merge_progress *progress);
