// The difference engine: discarding (discard.cc), the search (search.cc)
// and the edit script (script.cc).
#pragma once

#include "src/diff/diff.h"

struct search_context {
  lin const *old_seq;  // kept_class of side 0
  lin const *new_seq;  // kept_class of side 1
  lin *forward_reach;  // indexed by diagonal
  lin *backward_reach;
  lin *table;          // the allocation both point into
  bool use_heuristic;  // speed_large_files
  lin cost_limit;
  lin const *old_index;  // kept_index of side 0: where a changed kept line is
  lin const *new_index;  // kept_index of side 1
  char *old_flags;       // change_flags of side 0
  char *new_flags;       // change_flags of side 1
};
void discard_confusing_lines(input_file sides[2]);
void init_search_context(search_context *ctx, input_file sides[2]);
void free_search_context(search_context *ctx);
void compareseq(lin xoff, lin xlim, lin yoff, lin ylim, bool find_minimal, search_context *ctx);
void shift_boundaries(input_file sides[2]);
change_record *build_script(input_file sides[2]);
change_record *build_reverse_script(input_file sides[2]);
