// Emphasis inside changed lines. Both lines of a pair are cut into pieces
// (words, runs of white space, single marks) and compared like lines; the
// pieces of a change become one emphasised part. A pair is emphasised only
// when the text they share outweighs what differs enough for the rest to
// read as an edit of one line: otherwise every byte would be marked and the
// marks would say nothing.
#include "src/diff/output/emphasis.h"

#include "lib/xalloc.h"
#include "src/diff/cli/settings.h"

namespace {

inline bool is_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

lin visible_bytes(char const *p, char const *end) {
  lin n = 0;
  for (; p < end; p++) n += !is_blank(static_cast<unsigned char>(*p));
  return n;
}

// The text of a line without its newline.
void line_text(char const *const *line, char const **begin, char const **end) {
  *begin = line[0];
  *end = line[1];
  if (*end > *begin && (*end)[-1] == '\n') --*end;
}

// Appends the parts of one pair to EMPHASIS's lists, or nothing when the
// lines have too little in common.
void emphasise_pair(char const *const *old_line, char const *const *new_line,
                    compare_options const *options, change_emphasis *emphasis) {
  char const *begin[2], *end[2];
  line_text(old_line, &begin[0], &end[0]);
  line_text(new_line, &begin[1], &end[1]);
  word_list pieces[2] = {};
  split_pieces(begin[0], end[0], &pieces[0]);
  split_pieces(begin[1], end[1], &pieces[1]);
  change_record *script = compare_words(&pieces[0], &pieces[1], options);

  lin changed_visible[2] = {0, 0};
  for (change_record *e = script; e; e = e->link) {
    if (e->deleted)
      changed_visible[0] += visible_bytes(pieces[0].words[e->line0].begin,
                                          pieces[0].words[e->line0 + e->deleted - 1].end);
    if (e->inserted)
      changed_visible[1] += visible_bytes(pieces[1].words[e->line1].begin,
                                          pieces[1].words[e->line1 + e->inserted - 1].end);
  }
  lin total0 = visible_bytes(begin[0], end[0]), total1 = visible_bytes(begin[1], end[1]);
  lin shared = total0 - changed_visible[0];
  lin longer = total0 > total1 ? total0 : total1;
  // Shared text at least a third of the longer line, or lines that differ
  // in white space alone.
  bool similar = shared > 0 ? 3 * shared >= longer : longer == 0;
  if (similar) {
    for (change_record *e = script; e; e = e->link) {
      if (e->deleted)
        add_word(&emphasis->parts[0], pieces[0].words[e->line0].begin,
                 pieces[0].words[e->line0 + e->deleted - 1].end);
      if (e->inserted)
        add_word(&emphasis->parts[1], pieces[1].words[e->line1].begin,
                 pieces[1].words[e->line1 + e->inserted - 1].end);
    }
  }
  free_script(script);
  free_word_list(&pieces[0]);
  free_word_list(&pieces[1]);
}

}  // namespace

void find_change_emphasis(input_file const sides[2], change_record const *change,
                          compare_options const *options, change_emphasis *emphasis) {
  *emphasis = change_emphasis{};
  if (!settings.color_output || change->deleted != change->inserted || change->deleted == 0)
    return;
  lin pairs = change->deleted;
  emphasis->pairs = pairs;
  for (int s = 0; s < 2; s++)
    emphasis->first_part[s] = static_cast<lin *>(xnmalloc(static_cast<size_t>(pairs) + 1, sizeof(lin)));
  char const *const *lines0 = sides[0].line_starts + change->line0;
  char const *const *lines1 = sides[1].line_starts + change->line1;
  for (lin k = 0; k < pairs; k++) {
    emphasis->first_part[0][k] = emphasis->parts[0].count;
    emphasis->first_part[1][k] = emphasis->parts[1].count;
    emphasise_pair(&lines0[k], &lines1[k], options, emphasis);
  }
  emphasis->first_part[0][pairs] = emphasis->parts[0].count;
  emphasis->first_part[1][pairs] = emphasis->parts[1].count;
}

void free_change_emphasis(change_emphasis *emphasis) {
  for (int s = 0; s < 2; s++) {
    free(emphasis->first_part[s]);
    free_word_list(&emphasis->parts[s]);
  }
  *emphasis = change_emphasis{};
}

line_paint changed_line_paint(moved_lines const *moved, change_emphasis const *emphasis, int side,
                              lin line, lin k) {
  line_paint paint = {side ? COLOR_ADDED : COLOR_REMOVED,
                      side ? COLOR_ADDED_EMPHASIS : COLOR_REMOVED_EMPHASIS, nullptr, 0, side == 1};
  unsigned mark = moved_mark(moved, side, line);
  if (mark) {
    static color_role const moved_roles[2][3] = {
        {COLOR_MOVED_OLD, COLOR_MOVED_OLD_ALT, COLOR_MOVED_OLD_DIM},
        {COLOR_MOVED_NEW, COLOR_MOVED_NEW_ALT, COLOR_MOVED_NEW_DIM}};
    paint.role = moved_roles[side][mark & MOVED_DIMMED ? 2 : mark & MOVED_ALTERNATE ? 1 : 0];
    return paint;
  }
  paint.parts = emphasis_parts(emphasis, side, k, &paint.part_count);
  return paint;
}
