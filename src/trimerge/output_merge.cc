// The merged file: MYFILE copied through, with each selected block's region
// replaced by YOURFILE's lines or by conflict brackets
// ("<<<<<<< mine", "||||||| older", "=======", ">>>>>>> yours").
#include "lib/xalloc.h"
#include "src/trimerge/settings.h"
#include "src/trimerge/trimerge.h"

namespace {

// MYFILE read in large pieces; whole runs of lines are copied or skipped
// with memchr instead of byte by byte.
struct line_reader {
  FILE *in;
  char *buffer;
  size_t size;
  size_t pos;
  size_t filled;
  bool at_eof;  // end of input or a read error (the stream tells which)
};

bool fill(line_reader *r) {
  if (r->at_eof) return false;
  r->pos = 0;
  r->filled = fread(r->buffer, 1, r->size, r->in);
  if (r->filled == 0) r->at_eof = true;
  return r->filled != 0;
}

// The output side: remembers whether the last byte written ended a line,
// so that a line stored without its newline is ended before anything else
// follows it and a marker or another line never runs into it.
struct merge_output {
  FILE *out;
  bool line_open;
};

// CONTINUES_LINE: TEXT goes on with the line the previous piece of MYFILE
// left open, which is no missing newline.
void write_piece(merge_output *m, char const *text, size_t length, bool continues_line) {
  if (length == 0) return;
  if (m->line_open && !continues_line) putc('\n', m->out);
  fwrite(text, 1, length, m->out);
  m->line_open = text[length - 1] != '\n';
}

void write_bytes(merge_output *m, char const *text, size_t length) {
  write_piece(m, text, length, false);
}

// A marker line: settings.marker_size copies of C, then a space and LABEL
// when there is one.
void write_marker(merge_output *m, char c, char const *label) {
  if (m->line_open) putc('\n', m->out);
  for (int i = 0; i < settings.marker_size; i++) putc(c, m->out);
  if (label) fprintf(m->out, " %s", label);
  putc('\n', m->out);
  m->line_open = false;
}

// Copies (or, with M null, skips) COUNT lines. Returns the number of
// whole lines done; *PARTIAL is set when the input then ended inside a
// line (a last line without newline, which was copied or skipped too).
lin pass_lines(line_reader *r, merge_output *m, lin count, bool *partial) {
  *partial = false;
  lin done = 0;
  bool inside = false;
  while (done < count) {
    if (r->pos == r->filled && !fill(r)) {
      *partial = inside;
      return done;
    }
    char const *start = r->buffer + r->pos;
    size_t avail = r->filled - r->pos;
    char const *p = start;
    char const *limit = start + avail;
    while (done < count) {
      char const *nl = static_cast<char const *>(memchr(p, '\n', limit - p));
      if (!nl) {
        p = limit;
        break;
      }
      p = nl + 1;
      done++;
    }
    size_t used = p - start;
    if (m) write_piece(m, start, used, inside);
    if (used != 0) inside = start[used - 1] != '\n';
    r->pos += used;
  }
  return done;
}

[[noreturn]] void input_failed(line_reader const *r) {
  if (ferror(r->in)) pfatal_with_name(_("read failed"));
  fatal(N_("input file shrank"));
}

// A file whose block lines are copied from the file itself rather than
// from diff's output, read forward as the blocks advance.
struct line_source {
  line_reader r;
  lin consumed;  // lines of the file read so far
  bool done;     // the file ended inside its last line
};

// Copies lines LO..HI of S to M, skipping the lines before them.
void copy_from_source(line_source *s, merge_output *m, lin lo, lin hi) {
  if (hi < lo) return;
  bool partial;
  lin before = lo - 1 - s->consumed;
  if (s->done || (before > 0 && pass_lines(&s->r, nullptr, before, &partial) != before))
    input_failed(&s->r);
  lin count = hi - lo + 1;
  lin copied = pass_lines(&s->r, m, count, &partial);
  // A last line without newline is the last line of the block too.
  if (copied == count - 1 && partial)
    s->done = true;
  else if (copied != count)
    input_failed(&s->r);
  s->consumed = hi;
}

// Writes the lines of FILE in B: from SOURCE when there is one, else the
// texts stored in the block.
void write_block_lines(merge_output *m, three_way_block const *b, int file, line_source *source) {
  if (source) {
    copy_from_source(source, m, b->ranges[file][RANGE_START], b->ranges[file][RANGE_END]);
    return;
  }
  lin count = b->ranges[file][RANGE_END] - b->ranges[file][RANGE_START] + 1;
  for (lin i = 0; i < count; i++) write_bytes(m, b->lines[file][i], b->lengths[file][i]);
}

// Takes COUNT lines of MYFILE from R, copying them to M (or skipping them
// when M is null); its last line may lack its newline, which ends the input.
void take_mine_lines(line_reader *r, merge_output *m, lin count, bool *input_done) {
  if (count <= 0) return;
  if (*input_done) input_failed(r);
  bool partial;
  lin done = pass_lines(r, m, count, &partial);
  if (done == count - 1 && partial)
    *input_done = true;
  else if (done != count)
    input_failed(r);
}

// Where the lines of the merge come from: MYFILE's input, and for every
// operand the stored texts or a stream of its own.
struct merge_inputs {
  line_reader *r;
  bool *input_done;
  bool mine_from_input;  // MYFILE's block lines are copied from R
  line_source *const *source;
  int mine, older, yours;  // internal file numbers
};

// Lines FROM .. FROM + COUNT - 1 (counted from 0) of MYFILE's part of B.
void write_mine(merge_inputs const *in, merge_output *m, three_way_block const *b, lin from,
                lin count) {
  if (in->mine_from_input) {
    take_mine_lines(in->r, m, count, in->input_done);
    return;
  }
  for (lin i = from; i < from + count; i++)
    write_bytes(m, b->lines[in->mine][i], b->lengths[in->mine][i]);
}

// Lines FROM .. FROM + COUNT - 1 (counted from 0) of YOURFILE's part of B.
void write_yours(merge_inputs const *in, merge_output *m, three_way_block const *b, lin from,
                 lin count) {
  if (count <= 0) return;
  line_source *s = in->source[OPERAND_YOURS];
  if (s) {
    lin lo = b->ranges[in->yours][RANGE_START] + from;
    copy_from_source(s, m, lo, lo + count - 1);
    return;
  }
  for (lin i = from; i < from + count; i++)
    write_bytes(m, b->lines[in->yours][i], b->lengths[in->yours][i]);
}

bool same_line(three_way_block const *b, int f0, lin i0, int f1, lin i1) {
  return b->lengths[f0][i0] == b->lengths[f1][i1] &&
         memcmp(b->lines[f0][i0], b->lines[f1][i1], b->lengths[f0][i0]) == 0;
}

// A block where all three files differ, under --conflict-style or a
// resolution. Lines that mine and yours share at the start and at the end
// are no part of the conflict and stand outside it, except in the base
// style, which shows the whole region beside the older file's. Returns
// whether the block was bracketed.
bool write_styled_conflict(merge_inputs const *in, merge_output *m, three_way_block const *b,
                           char const *const labels[3]) {
  lin mine_count = b->ranges[in->mine][RANGE_END] - b->ranges[in->mine][RANGE_START] + 1;
  lin yours_count = b->ranges[in->yours][RANGE_END] - b->ranges[in->yours][RANGE_START] + 1;
  lin head = 0, tail = 0;
  if (settings.style != CONFLICT_BASE || settings.resolution != RESOLVE_NONE) {
    lin shorter = mine_count < yours_count ? mine_count : yours_count;
    while (head < shorter && same_line(b, in->mine, head, in->yours, head)) head++;
    while (tail < shorter - head &&
           same_line(b, in->mine, mine_count - 1 - tail, in->yours, yours_count - 1 - tail))
      tail++;
  }
  lin mine_middle = mine_count - head - tail;
  lin yours_middle = yours_count - head - tail;

  write_mine(in, m, b, 0, head);
  bool bracketed = settings.resolution == RESOLVE_NONE;
  if (bracketed) write_marker(m, '<', labels[OPERAND_MINE]);
  if (settings.resolution == RESOLVE_THEIRS) {
    if (in->mine_from_input) take_mine_lines(in->r, nullptr, mine_middle, in->input_done);
  } else {
    write_mine(in, m, b, head, mine_middle);
  }
  if (bracketed && settings.style != CONFLICT_MERGE) {
    write_marker(m, '|', labels[OPERAND_OLDER]);
    write_block_lines(m, b, in->older, in->source[OPERAND_OLDER]);
  }
  if (bracketed) write_marker(m, '=', nullptr);
  if (settings.resolution != RESOLVE_OURS) write_yours(in, m, b, head, yours_middle);
  if (bracketed) write_marker(m, '>', labels[OPERAND_YOURS]);
  write_mine(in, m, b, mine_count - tail, tail);
  return bracketed;
}

}  // namespace

bool output_trimerge_merge(FILE *in, FILE *out, three_way_block *blocks,
                           int const role_of_operand[3], int const operand_of_role[3],
                           char const *const labels[3], FILE *const originals[3]) {
  int const mine = role_of_operand[OPERAND_MINE];
  int const older = role_of_operand[OPERAND_OLDER];
  int const yours = role_of_operand[OPERAND_YOURS];
  size_t const buffer_size = 128 * 1024;
  line_reader r = {in, nullptr, buffer_size, 0, 0, false};
  r.buffer = static_cast<char *>(xmalloc(r.size));
  line_source sources[3] = {};
  line_source *source[3] = {nullptr, nullptr, nullptr};
  for (int operand = OPERAND_OLDER; operand <= OPERAND_YOURS; operand++) {
    if (!originals || !originals[operand]) continue;
    sources[operand].r = {originals[operand], nullptr, buffer_size, 0, 0, false};
    sources[operand].r.buffer = static_cast<char *>(xmalloc(buffer_size));
    source[operand] = &sources[operand];
  }
  // MYFILE's own lines inside brackets come from the input too when the
  // other files' lines do, so that no line of the merge is diff's copy.
  bool mine_from_input = originals && originals[OPERAND_MINE];
  merge_output m = {out, false};
  bool conflicts_found = false;
  // Set once MYFILE has ended inside its last line; any later block that
  // still needs MYFILE lines then finds it shrunk.
  bool input_done = false;
  lin consumed = 0;

  for (three_way_block *b = blocks; b; b = b->next) {
    int kind = operand_kind(b, operand_of_role);
    block_treatment treatment = treatment_of(kind);
    if (treatment == BLOCK_LEFT_OUT) continue;
    lin lo = b->ranges[mine][RANGE_START];
    lin hi = b->ranges[mine][RANGE_END];

    lin before = lo - 1 - consumed;
    bool partial;
    if (before > 0 && (input_done || pass_lines(&r, &m, before, &partial) != before))
      input_failed(&r);
    consumed = lo - 1;

    lin region = hi - lo + 1;
    if (kind < 0 && settings.style != CONFLICT_CLASSIC) {
      merge_inputs from = {&r, &input_done, mine_from_input, source, mine, older, yours};
      conflicts_found |= write_styled_conflict(&from, &m, b, labels);
      if (!mine_from_input) take_mine_lines(&r, nullptr, region, &input_done);
      consumed = hi;
      continue;
    }
    bool bracketed = treatment == BLOCK_BRACKETED;
    if (bracketed) {
      conflicts_found = true;
      if (kind < 0) {
        write_marker(&m, '<', labels[OPERAND_MINE]);
        if (mine_from_input && region > 0) {
          if (input_done) input_failed(&r);
          lin copied = pass_lines(&r, &m, region, &partial);
          if (copied == region - 1 && partial)
            input_done = true;
          else if (copied != region)
            input_failed(&r);
          consumed = hi;
          region = 0;
        } else {
          write_block_lines(&m, b, mine, nullptr);
        }
      }
      if (settings.show_2nd) {
        write_marker(&m, kind < 0 ? '|' : '<', labels[OPERAND_OLDER]);
        write_block_lines(&m, b, older, source[OPERAND_OLDER]);
      }
      write_marker(&m, '=', nullptr);
    }
    write_block_lines(&m, b, yours, source[OPERAND_YOURS]);
    if (bracketed) write_marker(&m, '>', labels[OPERAND_YOURS]);

    if (region > 0) {
      if (input_done) input_failed(&r);
      lin skipped = pass_lines(&r, nullptr, region, &partial);
      // MYFILE's last line may lack its newline; it is then the last line
      // of the region.
      if (skipped == region - 1 && partial)
        input_done = true;
      else if (skipped != region)
        input_failed(&r);
      consumed = hi;
    }
  }

  if (!input_done) {
    bool partial;
    pass_lines(&r, &m, LIN_LIMIT, &partial);
  }
  free(r.buffer);
  for (auto &s : sources) free(s.r.buffer);
  return conflicts_found;
}
