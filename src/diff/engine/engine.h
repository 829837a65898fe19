// The difference engine: discarding (discard.cc), the search (search.cc)
// and the edit script (script.cc).
#pragma once

#include "src/diff/diff.h"

struct search_context {
  void const *old_seq;  // kept_class of side 0
  void const *new_seq;  // kept_class of side 1
  bool narrow;          // they hold narrow_class entries, else lin
  lin *forward_reach;   // indexed by diagonal
  lin *backward_reach;
  lin *table;          // the allocation both point into
  bool use_heuristic;  // speed_large_files
  lin cost_limit;
  // One byte per kept line, set when the search finds it changed; the end
  // of compareseq carries them over to the change flags of the lines.
  char *old_kept_changed;
  char *new_kept_changed;
  input_file *sides;  // the pair, whose change_flags mark the discarded lines
};
void discard_confusing_lines(input_file sides[2]);
void init_search_context(search_context *ctx, input_file sides[2]);
void free_search_context(search_context *ctx);
void compareseq(lin xoff, lin xlim, lin yoff, lin ylim, bool find_minimal, search_context *ctx);
void shift_boundaries(input_file sides[2]);
change_record *build_script(input_file sides[2]);
change_record *build_reverse_script(input_file sides[2]);
