// Merging the hunks of two diff runs against the same common file into
// three-way blocks: hunks of either run that overlap or touch along the
// common file form one block, which gets the lines of all three files.
#include "lib/xalloc.h"
#include "src/trimerge/trimerge.h"

namespace {

lin range_length(lin const range[2]) { return range[RANGE_END] - range[RANGE_START] + 1; }

three_way_block *create_trimerge_block(lin low0, lin high0, lin low1, lin high1, lin lowc,
                                       lin highc) {
  three_way_block *b = static_cast<three_way_block *>(xzalloc(sizeof *b));
  lin const bounds[3][2] = {{low0, high0}, {low1, high1}, {lowc, highc}};
  for (int f = 0; f < 3; f++) {
    b->ranges[f][RANGE_START] = bounds[f][RANGE_START];
    b->ranges[f][RANGE_END] = bounds[f][RANGE_END];
    lin count = range_length(bounds[f]);
    if (count > 0) {
      b->lines[f] = static_cast<char const **>(xcalloc(count, sizeof *b->lines[f]));
      b->lengths[f] = static_cast<size_t *>(xcalloc(count, sizeof *b->lengths[f]));
    }
  }
  return b;
}

// Fills each empty slot of TO from FROM; a slot already filled must hold
// the same line.
bool copy_stringlist(char const *const *from_lines, size_t const *from_lengths,
                     char const **to_lines, size_t *to_lengths, lin count) {
  for (lin i = 0; i < count; i++) {
    if (!to_lines[i]) {
      to_lines[i] = from_lines[i];
      to_lengths[i] = from_lengths[i];
    } else if (to_lengths[i] != from_lengths[i] ||
               memcmp(to_lines[i], from_lines[i], from_lengths[i]) != 0) {
      return false;
    }
  }
  return true;
}

// True when every pair of slots is filled and the lines are equal.
bool compare_line_list(char const *const *lines_a, size_t const *lengths_a,
                       char const *const *lines_b, size_t const *lengths_b, lin count) {
  for (lin i = 0; i < count; i++)
    if (!lines_a[i] || !lines_b[i] || lengths_a[i] != lengths_b[i] ||
        memcmp(lines_a[i], lines_b[i], lengths_a[i]) != 0)
      return false;
  return true;
}

// Releases a block that cannot be built and reports the failure.
three_way_block *fail_block(three_way_block *b) {
  free_three_way_blocks(b);
  return nullptr;
}

// Builds the block of the two groups USING_FIRST[d]..USING_LAST[d] (either may be
// empty), whose common region runs from the first hunk of LOW_THREAD to the
// last of HIGH_THREAD. LAST_BLOCK places a file whose group is empty.
three_way_block *using_to_trimerge_block(two_way_block *using_first[2],
                                         two_way_block *using_last[2], int low_thread,
                                         int high_thread, three_way_block const *last_block) {
  lin lowc = using_first[low_thread]->ranges[1][RANGE_START];
  lin highc = using_last[high_thread]->ranges[1][RANGE_END];
  lin low[2], high[2];
  for (int d = 0; d < 2; d++) {
    if (using_first[d]) {
      low[d] =
          lowc - using_first[d]->ranges[1][RANGE_START] + using_first[d]->ranges[0][RANGE_START];
      high[d] = highc - using_last[d]->ranges[1][RANGE_END] + using_last[d]->ranges[0][RANGE_END];
    } else {
      // Unchanged here, so the file runs parallel to the common file since
      // the previous block.
      lin shift = last_block->ranges[d][RANGE_END] - last_block->ranges[FILEC][RANGE_END];
      low[d] = lowc + shift;
      high[d] = highc + shift;
    }
  }
  three_way_block *result = create_trimerge_block(low[0], high[0], low[1], high[1], lowc, highc);

  for (int d = 0; d < 2; d++)
    for (two_way_block *h = using_first[d]; h; h = h->next)
      if (!copy_stringlist(h->lines[1], h->lengths[1],
                           result->lines[FILEC] + (h->ranges[1][RANGE_START] - lowc),
                           result->lengths[FILEC] + (h->ranges[1][RANGE_START] - lowc),
                           range_length(h->ranges[1])))
        return fail_block(result);

  for (int d = 0; d < 2; d++) {
    char const **lines = result->lines[d];
    size_t *lengths = result->lengths[d];
    char const *const *common = result->lines[FILEC];
    size_t const *common_lengths = result->lengths[FILEC];
    two_way_block *h = using_first[d];
    lin before = (h ? h->ranges[0][RANGE_START] : high[d] + 1) - low[d];
    for (lin i = 0; i < before; i++) {
      lines[i] = common[i];
      lengths[i] = common_lengths[i];
    }
    for (; h; h = h->next) {
      lin at = h->ranges[0][RANGE_START] - low[d];
      if (!copy_stringlist(h->lines[0], h->lengths[0], lines + at, lengths + at,
                           range_length(h->ranges[0])))
        return fail_block(result);
      lin i = h->ranges[0][RANGE_END] - low[d] + 1;
      lin c = h->ranges[1][RANGE_END] - lowc + 1;
      lin limit = (h->next ? h->next->ranges[0][RANGE_START] : high[d] + 1) - low[d];
      for (; i < limit; i++, c++) {
        lines[i] = common[c];
        lengths[i] = common_lengths[c];
      }
    }
  }

  // Every slot now holds a line; one left empty would mean the hunks did
  // not cover the region, and printing the block would lose that line.
  for (int f = 0; f < 3; f++)
    for (lin i = 0; i < range_length(result->ranges[f]); i++)
      if (!result->lines[f][i]) return fail_block(result);

  lin count0 = range_length(result->ranges[FILE0]);
  if (!using_first[0])
    result->kind = ONLY_1_DIFFERS;
  else if (!using_first[1])
    result->kind = ONLY_0_DIFFERS;
  else if (count0 == range_length(result->ranges[FILE1]) &&
           compare_line_list(result->lines[FILE0], result->lengths[FILE0], result->lines[FILE1],
                             result->lengths[FILE1], count0))
    result->kind = ONLY_2_DIFFERS;
  else
    result->kind = ALL_DIFFER;
  return result;
}

}  // namespace

three_way_block *build_3way_blocks(two_way_block *thread0, two_way_block *thread1, bool *failed) {
  *failed = false;
  two_way_block *current[2] = {thread0, thread1};
  three_way_block first_placeholder = {};
  three_way_block const *last_block = &first_placeholder;
  three_way_block *first = nullptr;
  three_way_block **tail = &first;

  while (current[0] || current[1]) {
    two_way_block *using_first[2] = {nullptr, nullptr};
    two_way_block *using_last[2] = {nullptr, nullptr};
    int base_thread = !current[0]                                                               ? 1
                      : !current[1]                                                             ? 0
                      : current[0]->ranges[1][RANGE_START] > current[1]->ranges[1][RANGE_START] ? 1
                                                                                                : 0;
    two_way_block *h = current[base_thread];
    current[base_thread] = h->next;
    h->next = nullptr;
    using_first[base_thread] = using_last[base_thread] = h;
    int high_thread = base_thread;
    lin high_mark = h->ranges[1][RANGE_END];

    // Hunks of the other run that overlap the region or start right after
    // it join it; the region can keep growing through either run.
    for (;;) {
      int other = high_thread ^ 1;
      h = current[other];
      if (!h || h->ranges[1][RANGE_START] > high_mark + 1) break;
      current[other] = h->next;
      h->next = nullptr;
      if (using_last[other])
        using_last[other]->next = h;
      else
        using_first[other] = h;
      using_last[other] = h;
      if (h->ranges[1][RANGE_END] > high_mark) {
        high_mark = h->ranges[1][RANGE_END];
        high_thread = other;
      }
    }

    three_way_block *b =
        using_to_trimerge_block(using_first, using_last, base_thread, high_thread, last_block);
    free_two_way_list(using_first[0]);
    free_two_way_list(using_first[1]);
    if (!b) {
      free_two_way_list(current[0]);
      free_two_way_list(current[1]);
      free_three_way_blocks(first);
      *failed = true;
      return nullptr;
    }
    *tail = b;
    tail = &b->next;
    last_block = b;
  }
  return first;
}

three_way_block *make_3way_diff(two_way_block *thread0, two_way_block *thread1) {
  bool failed;
  three_way_block *blocks = build_3way_blocks(thread0, thread1, &failed);
  if (failed) fatal(N_("internal error: screwup in format of diff blocks"));
  return blocks;
}

void free_three_way_blocks(three_way_block *first) {
  while (first) {
    three_way_block *next = first->next;
    for (int f = 0; f < 3; f++) {
      free(first->lines[f]);
      free(first->lengths[f]);
    }
    free(first);
    first = next;
  }
}

three_way_block *reverse_trimerge_blocklist(three_way_block *first) {
  three_way_block *reversed = nullptr;
  while (first) {
    three_way_block *next = first->next;
    first->next = reversed;
    reversed = first;
    first = next;
  }
  return reversed;
}
