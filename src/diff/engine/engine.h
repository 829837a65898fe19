// The difference engine: discarding (discard.cc), the search (search.cc)
// and the edit script (script.cc).
#pragma once

#include "src/diff/compare_options.h"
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
// Without minimal, lines that cannot match are taken out of the search.
void discard_confusing_lines(input_file sides[2], compare_options const *options);
void init_search_context(search_context *ctx, input_file sides[2], compare_options const *options);
void free_search_context(search_context *ctx);
// Searches the kept ranges old[xoff, xlim) and new[yoff, ylim) and marks
// their changed elements; carry_search_result then flags the lines.
void search_kept_range(lin xoff, lin xlim, lin yoff, lin ylim, bool find_minimal,
                       search_context *ctx);
void carry_search_result(search_context *ctx);
// Both steps on one range.
void compareseq(lin xoff, lin xlim, lin yoff, lin ylim, bool find_minimal, search_context *ctx);
// The anchored searches of the whole kept sequences (patience.cc,
// histogram.cc): they mark the kept elements as search_kept_range does,
// and give the ranges without anchors to it.
void patience_search(search_context *ctx, bool find_minimal);
// A shortest script of the whole kept sequences (minimal.cc), by whichever
// exact method bounds its time better on them.
void minimal_search(search_context *ctx);
void histogram_search(search_context *ctx, bool find_minimal);
// The search of the whole kept sequences by ALGORITHM, carried over to the
// change flags; FIND_MINIMAL (-d) makes the default search exact.
void search_by_algorithm(search_context *ctx, diff_algorithm_value algorithm, bool find_minimal);
void shift_boundaries(input_file sides[2]);
change_record *build_script(input_file sides[2]);
change_record *build_reverse_script(input_file sides[2]);
