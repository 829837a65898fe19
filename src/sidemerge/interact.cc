// The merge loop over diff's merge-assist stream: a block line "iA,B"
// (unchanged run) or "cA,B" (changed hunk) is followed by max(A, B) display
// rows; a line starting with a space is a message of diff. Each block
// consumes exactly A left and B right lines, so the output is built from
// the input files' own bytes.
#include <cctype>

#include "lib/error.h"
#include "lib/system.h"
#include "src/sidemerge/child.h"
#include "src/sidemerge/edit.h"
#include "src/sidemerge/fatal.h"
#include "src/sidemerge/interact.h"
#include "src/sidemerge/settings.h"
#include "src/sidemerge/signals.h"
#include "src/sidemerge/streams.h"

namespace {

// Block lines of the stream are short; longer ones mean the stream is not
// what we expect.
constexpr size_t STREAM_LINE_SIZE = 256;

// Reads an unsigned decimal count at *TEXT that must end at TERMINATOR and
// fit in a lin; advances *TEXT past the terminator.
bool parse_count(char const **text, char terminator, lin *count) {
  char const *p = *text;
  if (!isdigit(static_cast<unsigned char>(*p))) return false;
  uint64_t value = 0;
  for (; isdigit(static_cast<unsigned char>(*p)); p++) {
    unsigned digit = *p - '0';
    if (value > (static_cast<uint64_t>(INT64_MAX) - digit) / 10) return false;
    value = 10 * value + digit;
  }
  if (*p != terminator) return false;
  *text = p + 1;
  *count = static_cast<lin>(value);
  return true;
}

// Reads BLOCKS blocks of DIFF's stream (all up to its end when negative)
// and their rows, adding its changed hunks to *HUNKS; messages are passed
// over. False when a line cannot be taken or the stream ends early.
bool pass_blocks(merge_stream *diff, lin blocks, lin *hunks) {
  char line[STREAM_LINE_SIZE];
  for (; blocks != 0; blocks--) {
    if (lf_peek(&diff->filter) == ' ') {
      lf_skip(&diff->filter, 1);
      blocks++;
      continue;
    }
    int got = lf_snarf(&diff->filter, line, sizeof line);
    if (got < 0) return blocks < 0;
    char const *p = line + 1;
    lin a, b;
    if (got == 0 || !parse_count(&p, ',', &a) || !parse_count(&p, '\0', &b)) return false;
    if (line[0] == 'c')
      ++*hunks;
    else if (line[0] != 'i')
      return false;
    if (line[0] == 'c' || diff->rows_of_runs) lf_skip(&diff->filter, a < b ? b : a);
  }
  return true;
}

// Takes up a new diff stream with the rows of unchanged runs, past the
// BLOCKS blocks already merged.
bool take_up_rows(merge_stream *diff, lin blocks) {
  FILE *stream = restart_diff_with_rows(diff->filter.input);
  lf_free(&diff->filter);
  lf_init(&diff->filter, stream);
  diff->rows_of_runs = true;
  lin hunks = 0;
  return pass_blocks(diff, blocks, &hunks);
}

[[noreturn]] void bad_stream_line(char const *line) {
  // The line is input, not a text of ours: print it as it stands.
  error(0, 0, "%s", line);
  exiterr();
}

}  // namespace

merge_end interact(merge_stream *stream, merge_side *left, merge_side *right, FILE *output,
                   merge_progress *progress) {
  line_filter *diff = &stream->filter;
  *progress = {};
  begin_merge();
  left->line = right->line = 1;
  bool hide_common_lines = settings.suppress_common_lines;
  char line[STREAM_LINE_SIZE];
  for (;;) {
    if (lf_peek(diff) == ' ') {
      // A message of diff. The file names in it can make it longer than any
      // block line, so it is passed on as it comes, whatever its length.
      diff->position++;
      bool complete = lf_copy_rest_of_line(diff, stdout);
      progress->messages++;
      checksigs();
      if (!complete) {
        ck_fwrite("\n", 1, stdout);
        return MERGE_BAD_STREAM;
      }
      continue;
    }
    int got = lf_snarf(diff, line, sizeof line);
    if (got < 0) return MERGE_DONE;
    if (got == 0) return MERGE_BAD_STREAM;
    checksigs();
    char const *p = line + 1;
    lin a, b;
    if (!parse_count(&p, ',', &a) || !parse_count(&p, '\0', &b)) bad_stream_line(line);
    // Line numbers past the largest lin cannot belong to real files.
    if (INT64_MAX - left->line < a || INT64_MAX - right->line < b) bad_stream_line(line);
    lin rows = a < b ? b : a;
    switch (line[0]) {
      case 'i':
        if (stream->rows_of_runs) {
          if (hide_common_lines)
            lf_skip(diff, rows);
          else
            lf_copy(diff, rows, stdout);
        }
        copy_lines(side_lines(left), a, output);
        skip_lines(right, b);
        break;
      case 'c':
        lf_copy(diff, rows, stdout);
        left->count = a;
        right->count = b;
        if (!edit(left, right, output, &hide_common_lines)) {
          progress->hunks_done = progress->hunks;
          progress->hunks++;
          if (!pass_blocks(stream, -1, &progress->hunks)) progress->hunks = -1;
          return MERGE_QUIT;
        }
        if (!hide_common_lines && !stream->rows_of_runs &&
            !take_up_rows(stream, progress->blocks + 1))
          return MERGE_BAD_STREAM;
        break;
      default:
        bad_stream_line(line);
    }
    progress->blocks++;
    if (line[0] == 'c') progress->hunks++;
    left->line += a;
    right->line += b;
  }
}
