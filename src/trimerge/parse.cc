// Parsing diff's normal output into two_way_blocks, one per hunk: a command
// line such as "5,7c8" (blanks allowed around the parts, not after a
// comma), the "< " lines, "---" for a change, the "> " lines, and the
// "\ No newline at end of file" marker after a line that lacks its newline.
#include "lib/error.h"
#include "lib/progname.h"
#include "lib/xalloc.h"
#include "src/trimerge/settings.h"
#include "src/trimerge/trimerge.h"

namespace {

enum command_code { CMD_ERROR, CMD_ADD, CMD_CHANGE, CMD_DELETE };

char const *skipwhite(char const *p, char const *end) {
  while (p < end && (*p == ' ' || *p == '\t')) p++;
  return p;
}

// Reads one or more digits at *P into *NUM. False when there is no digit;
// *TOO_LARGE is set when the number passes LIN_LIMIT.
bool readnum(char const **p, char const *end, lin *num, bool *too_large) {
  char const *q = *p;
  if (q == end || *q < '0' || '9' < *q) return false;
  lin value = 0;
  for (; q < end && '0' <= *q && *q <= '9'; q++) {
    int digit = *q - '0';
    if (value > (LIN_LIMIT - digit) / 10)
      *too_large = true;
    else
      value = value * 10 + digit;
  }
  *num = value;
  *p = q;
  return true;
}

// A number, then optionally a comma directly followed by a second one.
bool read_range(char const **p, char const *end, lin range[2], bool *too_large) {
  char const *q = skipwhite(*p, end);
  if (!readnum(&q, end, &range[RANGE_START], too_large)) return false;
  q = skipwhite(q, end);
  range[RANGE_END] = range[RANGE_START];
  if (q < end && *q == ',') {
    q++;
    if (!readnum(&q, end, &range[RANGE_END], too_large)) return false;
  }
  *p = skipwhite(q, end);
  return true;
}

// Parses one command line into B's ranges and advances *P past it (not
// past its newline); on CMD_ERROR *P is left alone.
command_code process_diff_control(char const **p, char const *end, two_way_block *b,
                                  bool *too_large) {
  char const *q = *p;
  if (!read_range(&q, end, b->ranges[0], too_large)) return CMD_ERROR;
  if (q == end) return CMD_ERROR;
  command_code code;
  switch (*q) {
    case 'a':
      code = CMD_ADD;
      break;
    case 'c':
      code = CMD_CHANGE;
      break;
    case 'd':
      code = CMD_DELETE;
      break;
    default:
      return CMD_ERROR;
  }
  q++;
  if (!read_range(&q, end, b->ranges[1], too_large)) return CMD_ERROR;
  *p = q;
  return code;
}

lin range_length(lin const range[2]) { return range[RANGE_END] - range[RANGE_START] + 1; }

// Ranges that two real files cannot give: a reversed range, a line 0, or a
// hunk that does not follow the previous one with the same number of
// unchanged lines between them on both sides. The block builder walks those
// unchanged lines on both sides at once, so it must never meet such a hunk.
bool consistent(two_way_block const *b, two_way_block const *prev) {
  for (int side = 0; side < 2; side++) {
    if (b->ranges[side][RANGE_START] < 1) return false;
    if (range_length(b->ranges[side]) < 0) return false;
  }
  if (!prev) return true;
  lin gap0 = b->ranges[0][RANGE_START] - prev->ranges[0][RANGE_END];
  lin gap1 = b->ranges[1][RANGE_START] - prev->ranges[1][RANGE_END];
  return gap0 >= 1 && gap0 == gap1;
}

// Reads one hunk text line flagged FLAG at *P into *TEXT and *LENGTH.
bool scan_diff_line(char const **p, char const *end, char flag, char const **text, size_t *length,
                    bool edscript) {
  char const *q = *p;
  if (end - q < 2 || q[0] != flag || q[1] != ' ') return false;
  q += 2;
  char const *nl = static_cast<char const *>(memchr(q, '\n', end - q));
  if (!nl) return false;
  *text = q;
  *length = nl + 1 - q;
  q = nl + 1;
  if (q < end && *q == '\\') {
    char const *marker_end = static_cast<char const *>(memchr(q, '\n', end - q));
    if (!marker_end) return false;
    if (edscript) {
      // An ed script can insert only whole lines, so the line keeps its
      // newline; say so with diff's own marker text.
      fprintf(stderr, "%s:", program_name);
      fwrite(q + 1, 1, marker_end + 1 - (q + 1), stderr);
    } else {
      (*length)--;
    }
    q = marker_end + 1;
  }
  *p = q;
  return true;
}

// Reads the lines of SIDE of B flagged FLAG.
bool scan_side(char const **p, char const *end, two_way_block *b, int side, char flag,
               bool edscript) {
  lin count = range_length(b->ranges[side]);
  // Every text line takes at least three bytes ("< " and a newline), so a
  // count the rest of the output cannot hold is refused before allocating.
  if (count > (end - *p) / 3) return false;
  b->lines[side] = static_cast<char const **>(xnmalloc(count, sizeof *b->lines[side]));
  b->lengths[side] = static_cast<size_t *>(xnmalloc(count, sizeof *b->lengths[side]));
  for (lin i = 0; i < count; i++)
    if (!scan_diff_line(p, end, flag, &b->lines[side][i], &b->lengths[side][i], edscript))
      return false;
  return true;
}

// The collected diff outputs, which the blocks point into, kept until the
// program ends.
char **kept_outputs;
size_t kept_count;
size_t kept_capacity;

void keep_output(char *output) {
  if (kept_count == kept_capacity)
    kept_outputs =
        static_cast<char **>(x2nrealloc(kept_outputs, &kept_capacity, sizeof *kept_outputs));
  kept_outputs[kept_count++] = output;
}

// Ends a parse with STATUS, releasing the hunks read so far and B.
parse_result parse_failure(parse_result result, parse_status status, two_way_block *b) {
  free_two_way_list(b);
  free_two_way_list(result.first);
  result.first = nullptr;
  result.status = status;
  return result;
}

}  // namespace

void free_two_way_list(two_way_block *b) {
  while (b) {
    two_way_block *next = b->next;
    for (int side = 0; side < 2; side++) {
      free(b->lines[side]);
      free(b->lengths[side]);
    }
    free(b);
    b = next;
  }
}

parse_result parse_diff_output(char const *begin, char const *end, bool edscript) {
  parse_result result = {PARSE_DONE, nullptr, nullptr};
  two_way_block **tail = &result.first;
  two_way_block const *prev = nullptr;
  char const *p = begin;
  while (p < end) {
    two_way_block *b = static_cast<two_way_block *>(xzalloc(sizeof *b));
    bool too_large = false;
    char const *line_start = p;
    command_code code = process_diff_control(&p, end, b, &too_large);
    if (code == CMD_ERROR || p == end || *p != '\n') {
      result.where = code == CMD_ERROR ? line_start : p;
      return parse_failure(result, PARSE_NOT_A_HUNK, b);
    }
    p++;
    if (code == CMD_ADD) b->ranges[0][RANGE_START]++;
    if (code == CMD_DELETE) b->ranges[1][RANGE_START]++;
    if (too_large || (code == CMD_ADD && range_length(b->ranges[0]) != 0) ||
        (code == CMD_DELETE && range_length(b->ranges[1]) != 0) ||
        (code == CMD_CHANGE &&
         (range_length(b->ranges[0]) == 0 || range_length(b->ranges[1]) == 0)) ||
        !consistent(b, prev))
      return parse_failure(result, PARSE_BAD_NUMBERS, b);
    if (code != CMD_ADD && !scan_side(&p, end, b, 0, '<', edscript))
      return parse_failure(result, PARSE_BAD_LINE_CHARS, b);
    if (code == CMD_CHANGE) {
      if (end - p < 4 || memcmp(p, "---\n", 4) != 0)
        return parse_failure(result, PARSE_BAD_SEPARATOR, b);
      p += 4;
    }
    if (code != CMD_DELETE && !scan_side(&p, end, b, 1, '>', edscript))
      return parse_failure(result, PARSE_BAD_LINE_CHARS, b);
    prev = b;
    *tail = b;
    tail = &b->next;
  }
  return result;
}

two_way_block *parse_diff_run(diff_run *run) {
  show_diff_errors(run);
  char *output = run->output;
  char *end = run->end;
  int exit_code = run->exit_code;
  // Output cut short by a failing child is reported as that failure.
  if (end != output && end[-1] != '\n') {
    free(output);
    check_diff_status(exit_code);
    fatal(N_("invalid diff format; incomplete last line"));
  }
  parse_result r = parse_diff_output(output, end, settings.edscript);
  // The hunks point into OUTPUT, which is kept to the end of the run; on
  // every way out with an error it is released.
  bool child_ok = exit_code == 0 || exit_code == 1;
  // diff ends with status 2 when its inputs are not text, and says so in
  // its output; that line tells more than the status.
  if (!child_ok && !(r.status == PARSE_NOT_A_HUNK && exit_code == EXIT_TROUBLE)) {
    free_two_way_list(r.first);
    free(output);
    check_diff_status(exit_code);
  }
  // "Different" with no hunk to show would merge as if nothing changed,
  // silently dropping that side's changes.
  if (r.status == PARSE_DONE && !r.first && exit_code == EXIT_DIFFERENT) {
    free(output);
    error(EXIT_TROUBLE, 0, _("subsidiary program '%s' reported differences but printed none"),
          settings.diff_program);
  }
  if (r.status == PARSE_DONE) {
    keep_output(output);
    return r.first;
  }
  if (r.status == PARSE_NOT_A_HUNK) {
    // diff printed something else, typically that its inputs are not text.
    fflush(stdout);
    fprintf(stderr, _("%s: diff failed: "), program_name);
    char const *nl = static_cast<char const *>(memchr(r.where, '\n', end - r.where));
    fwrite(r.where, 1, (nl ? nl + 1 : end) - r.where, stderr);
    fflush(stderr);
    free(output);
    exit(EXIT_TROUBLE);
  }
  free(output);
  switch (r.status) {
    case PARSE_BAD_LINE_CHARS:
      fatal(N_("invalid diff format; incorrect leading line chars"));
    case PARSE_BAD_SEPARATOR:
      fatal(N_("invalid diff format; invalid change separator"));
    default:
      break;
  }
  fatal(N_("invalid diff format"));
}
