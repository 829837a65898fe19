// Moved lines. The changed lines of each side fall into runs, one per
// change. Walking a run of one side, each block is the longest stretch
// that appears, line for line, within a run of the other side; lines are
// the same when their classes are, so the ignore options apply. With
// zebra colours a block counts only when a reader would take it for moved
// code rather than a chance repetition (three lines, or twenty letters and
// digits), and blocks that touch take turns between two colours.
#include "src/diff/output/moved.h"

#include "lib/xalloc.h"
#include "src/diff/alloc.h"
#include "src/diff/cli/settings.h"

namespace {

// Candidates tried for the start of one block: lines such as "}" or blank
// ones may come back hundreds of times, and the first ones in the file are
// as good a guess as any.
constexpr lin CANDIDATE_LIMIT = 100;

constexpr lin BLOCK_MIN_LINES = 3;
constexpr lin BLOCK_MIN_ALNUM = 20;

// The changed lines of one side in order, and for each the end of its run
// (an index into the same list).
struct changed_lines {
  lin *line;
  lin *run_end;
  lin count;
};

void collect_changed_lines(change_record const *script, int side, changed_lines *c) {
  lin total = 0;
  for (change_record const *e = script; e; e = e->link) total += side ? e->inserted : e->deleted;
  c->line = static_cast<lin *>(xnmalloc(static_cast<size_t>(total) + 1, sizeof(lin)));
  c->run_end = static_cast<lin *>(xnmalloc(static_cast<size_t>(total) + 1, sizeof(lin)));
  c->count = 0;
  for (change_record const *e = script; e; e = e->link) {
    lin first = side ? e->line1 : e->line0, n = side ? e->inserted : e->deleted;
    for (lin k = 0; k < n; k++) {
      c->line[c->count + k] = first + k;
      c->run_end[c->count + k] = c->count + n;
    }
    c->count += n;
  }
}

lin alnum_bytes(input_file const *file, lin first, lin count) {
  lin n = 0;
  for (char const *p = file->line_starts[first], *end = file->line_starts[first + count]; p < end;
       p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    n += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  }
  return n;
}

struct block {
  lin start, end;  // indexes into the side's changed lines
};

// The blocks of side S's changed lines found again among OTHER's.
void find_blocks(input_file const sides[2], int s, changed_lines const *mine,
                 changed_lines const *other, block **blocks, lin *block_count) {
  input_file const *file = &sides[s], *other_file = &sides[1 - s];
  // Chains of the other side's changed lines by class, in file order.
  lin *head = static_cast<lin *>(xnmalloc(static_cast<size_t>(file->class_count) + 1, sizeof(lin)));
  for (lin c = 0; c <= file->class_count; c++) head[c] = -1;
  lin *next = static_cast<lin *>(xnmalloc(static_cast<size_t>(other->count) + 1, sizeof(lin)));
  for (lin q = other->count; q-- > 0;) {
    lin c = class_at(other_file, other_file->line_class, other->line[q]);
    next[q] = head[c];
    head[c] = q;
  }
  auto class_of_mine = [&](lin p) { return class_at(file, file->line_class, mine->line[p]); };
  auto class_of_other = [&](lin q) {
    return class_at(other_file, other_file->line_class, other->line[q]);
  };

  size_t allocated = 0;
  *blocks = nullptr;
  *block_count = 0;
  for (lin p = 0; p < mine->count;) {
    lin end = mine->run_end[p];
    lin best = 0, tried = 0;
    for (lin q = head[class_of_mine(p)]; q >= 0 && tried < CANDIDATE_LIMIT; q = next[q], tried++) {
      lin length = 1;
      while (p + length < end && q + length < other->run_end[q] &&
             class_of_mine(p + length) == class_of_other(q + length))
        length++;
      if (length > best) best = length;
    }
    if (!best) {
      p++;
      continue;
    }
    if (static_cast<size_t>(*block_count) == allocated)
      *blocks = static_cast<block *>(x2nrealloc(*blocks, &allocated, sizeof **blocks));
    (*blocks)[(*block_count)++] = block{p, p + best};
    p += best;
  }
  free(head);
  free(next);
}

void mark_side(input_file const sides[2], int s, changed_lines const *mine,
               changed_lines const *other, unsigned char *mark) {
  block *blocks;
  lin count;
  find_blocks(sides, s, mine, other, &blocks, &count);
  bool zebra = settings.color_moved != MOVED_PLAIN;
  bool dimmed = settings.color_moved == MOVED_DIMMED_ZEBRA;
  // Blocks too small for zebra colours are dropped first, so that what
  // touches is judged among the blocks that remain.
  lin kept = 0;
  for (lin b = 0; b < count; b++) {
    lin lines = blocks[b].end - blocks[b].start;
    if (!zebra || lines >= BLOCK_MIN_LINES ||
        alnum_bytes(&sides[s], mine->line[blocks[b].start], lines) >= BLOCK_MIN_ALNUM)
      blocks[kept++] = blocks[b];
  }
  bool alternate = false;
  for (lin b = 0; b < kept; b++) {
    bool after_other = b > 0 && blocks[b - 1].end == blocks[b].start &&
                       mine->run_end[blocks[b - 1].start] == mine->run_end[blocks[b].start];
    bool before_other = b + 1 < kept && blocks[b].end == blocks[b + 1].start &&
                        mine->run_end[blocks[b].start] == mine->run_end[blocks[b + 1].start];
    alternate = zebra && after_other && !alternate;
    for (lin p = blocks[b].start; p < blocks[b].end; p++) {
      unsigned char m = MOVED_LINE | (alternate ? MOVED_ALTERNATE : 0);
      // The lines where one block meets another tell where the moves
      // are; the rest of a moved block is of little interest.
      bool border = (p == blocks[b].start && after_other) || (p + 1 == blocks[b].end && before_other);
      if (dimmed && !border) m |= MOVED_DIMMED;
      mark[mine->line[p]] = m;
    }
  }
  free(blocks);
}

}  // namespace

void find_moved_lines(input_file const sides[2], change_record const *script,
                      moved_lines *moved) {
  *moved = moved_lines{};
  if (!settings.color_output || settings.color_moved == MOVED_NO || settings.word_diff) return;
  changed_lines lines[2];
  for (int s = 0; s < 2; s++) {
    collect_changed_lines(script, s, &lines[s]);
    moved->mark[s] = static_cast<unsigned char *>(zalloc(static_cast<size_t>(sides[s].middle_lines) + 1));
  }
  for (int s = 0; s < 2; s++) mark_side(sides, s, &lines[s], &lines[1 - s], moved->mark[s]);
  for (int s = 0; s < 2; s++) {
    free(lines[s].line);
    free(lines[s].run_end);
  }
}

void free_moved_lines(moved_lines *moved) {
  free(moved->mark[0]);
  free(moved->mark[1]);
  *moved = moved_lines{};
}
