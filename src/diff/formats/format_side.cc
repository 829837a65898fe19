// Side-by-side output: every line of both files in two columns, file 0 on
// the left, with a gutter mark between ("|" changed, "<" deleted, ">"
// inserted, "(" or ")" an unchanged line shown from one side only, none for
// an unchanged pair). With merge assist each run is introduced by "iA,B"
// (unchanged) or "cA,B" (changed), the lines of each file it covers; the
// rows that follow number max(A, B).
#include "src/diff/formats/format_side.h"

#include <cinttypes>

#include "src/diff/cli/settings.h"
#include "lib/xalloc.h"
#include "src/diff/diff.h"
#include "src/diff/output/emphasis.h"
#include "src/diff/output/moved.h"
#include "src/diff/formats/formats.h"
#include "src/diff/output/color.h"
#include "src/diff/output/hunks.h"
#include "src/diff/output/messages.h"
#include "src/diff/output/output.h"
#include "src/diff/output/stdout.h"

// What the printer carries from one hunk to the next.
struct side_printer {
  compare_options const *options;
  // The first line of each side not yet printed.
  lin next0;
  lin next1;
  // The last row ended without a newline (both its lines were incomplete).
  // Only the very end of the output may stay so: any row or block line
  // after it would run into the same screen line and, for the reader of the
  // merge stream, into the same row.
  bool row_unterminated;
  moved_lines moved;  // the moved lines of the pair, when they are coloured
  // The colour changes within the half line being printed.
  paint_event *events;
  size_t events_allocated;
};

// Prints LINE in its half, coloured as PAINT says (the caller has decided
// that the line is coloured at all). Every colour opened is closed.
static lin print_painted_half(side_printer *printer, line_paint const *paint,
                              char const *const *line, lin indent, lin bound) {
  FILE *out = outfile;
  char const *text_end = line[1] - line_has_newline(line);
  char const *space = text_end;
  // A carriage return takes the row back to the start of its half, so
  // only the spaces and tabs after the last one are shown.
  if (paint->trailing_space)
    while (space > line[0] && (space[-1] == ' ' || space[-1] == '\t')) space--;
  size_t needed = 2 * static_cast<size_t>(paint->part_count) + 1;
  if (needed > printer->events_allocated) {
    free(printer->events);
    printer->events = static_cast<paint_event *>(xnmalloc(needed, sizeof *printer->events));
    printer->events_allocated = needed;
  }
  paint_event *events = printer->events;
  lin count = 0;
  // What must be closed at the end: the colour last opened before it.
  color_role open_role = paint->role;
  for (lin k = 0; k < paint->part_count; k++) {
    char const *begin = paint->parts[k].begin, *end = paint->parts[k].end;
    if (end > space) end = space;
    if (begin >= end) continue;
    events[count++] = paint_event{begin, color_open[paint->emphasis], ""};
    open_role = paint->emphasis;
    if (end < text_end) {
      events[count++] = paint_event{end, color_close[paint->emphasis], color_open[paint->role]};
      open_role = paint->role;
    }
  }
  if (space < text_end) {
    events[count++] = paint_event{space, color_close[paint->role], color_open[COLOR_TRAILING_SPACE]};
    open_role = COLOR_TRAILING_SPACE;
  }
  fputs_unlocked(color_open[paint->role], out);
  lin column = print_half_line(line, indent, bound, events, count);
  fputs_unlocked(color_close[open_role], out);
  return column;
}

static void end_open_row(side_printer *printer) {
  if (printer->row_unterminated) {
    putc_unlocked('\n', outfile);
    printer->row_unterminated = false;
  }
}

// One output row. LEFT and RIGHT are lines (line table positions) or null;
// a GUTTER of ' ' prints no mark at all.
static void print_1sidemerge_line(side_printer *printer, char const *const *left, char gutter,
                                  char const *const *right, line_paint const *left_paint = nullptr,
                                  line_paint const *right_paint = nullptr) {
  FILE *out = outfile;
  lin const half_width = settings.sidemerge_half_width;
  lin const column2 = settings.sidemerge_column2_offset;
  end_open_row(printer);

  // Only the text of changed lines is coloured, never the padding or the
  // gutter, and each colour closes within its half.
  bool removed = gutter == '|' || gutter == '<';
  bool added = gutter == '|' || gutter == '>';
  lin column = 0;
  bool newline = false;
  if (left) {
    newline = line_has_newline(left);
    if (removed && left_paint && settings.color_output)
      column = print_painted_half(printer, left_paint, left, 0, half_width);
    else
      column = print_half_line(left, 0, half_width);
  }
  if (gutter != ' ') {
    column = tab_from_to(column, (half_width + column2 - 1) / 2) + 1;
    if (gutter == '|' && newline != line_has_newline(right)) gutter = newline ? '/' : '\\';
    putc_unlocked(gutter, out);
  }
  if (right) {
    newline |= line_has_newline(right);
    if (*right[0] != '\n') {
      tab_from_to(column, column2);
      if (added && right_paint && settings.color_output)
        print_painted_half(printer, right_paint, right, column2, half_width);
      else
        print_half_line(right, column2, half_width);
    }
  }
  if (newline)
    putc_unlocked('\n', out);
  else
    printer->row_unterminated = true;
}

// Standard output that can no longer be written ends the run at once: an
// unchanged run can be the whole file, with no hunk boundary to check at.
static void check_output(void) {
  if (stdout_write_failed(outfile)) fatal("write failed");
}

static void print_block_line(side_printer *printer, char letter, lin count0, lin count1) {
  end_open_row(printer);
  fprintf(outfile, "%c%" PRId64 ",%" PRId64 "\n", letter, count0, count1);
}

// The unchanged lines from next0 and next1 up to LIMIT0 and LIMIT1. The
// counts differ only when ignorable hunks were folded into the run; their
// lines are then paired by position.
static void print_sidemerge_common_lines(side_printer *printer, input_file const sides[2],
                                         lin limit0, lin limit1) {
  lin i0 = printer->next0, i1 = printer->next1;
  if (settings.sidemerge_merge_assist && settings.sidemerge_skip_common_rows) {
    // The reader hides unchanged runs: their block lines are all it needs
    // to copy them, and their rows would only be read past.
    if (!settings.suppress_common_lines && (i0 != limit0 || i1 != limit1))
      print_block_line(printer, 'i', limit0 - i0, limit1 - i1);
  } else if (!settings.suppress_common_lines && (i0 != limit0 || i1 != limit1)) {
    char const *const *lines0 = sides[0].line_starts;
    char const *const *lines1 = sides[1].line_starts;
    if (settings.sidemerge_merge_assist) print_block_line(printer, 'i', limit0 - i0, limit1 - i1);
    if (settings.left_column) {
      for (; i0 != limit0; i0++) {
        print_1sidemerge_line(printer, &lines0[i0], '(', nullptr);
        check_output();
      }
      // The merge stream announces the run with max(A, B) rows and its
      // reader copies exactly that many; when file 1 has more lines, its
      // extra ones fill the rows that file 0 cannot. On screen only file
      // 0's lines are shown.
      if (settings.sidemerge_merge_assist)
        for (i1 += limit0 - printer->next0; i1 < limit1; i1++) {
          print_1sidemerge_line(printer, nullptr, ')', &lines1[i1]);
          check_output();
        }
    } else {
      for (; i0 != limit0 && i1 != limit1; i0++, i1++) {
        print_1sidemerge_line(printer, &lines0[i0], ' ', &lines1[i1]);
        check_output();
      }
      for (; i1 != limit1; i1++) {
        print_1sidemerge_line(printer, nullptr, ')', &lines1[i1]);
        check_output();
      }
      for (; i0 != limit0; i0++) {
        print_1sidemerge_line(printer, &lines0[i0], '(', nullptr);
        check_output();
      }
    }
  }
  printer->next0 = limit0;
  printer->next1 = limit1;
}

static void print_sidemerge_hunk(void *state, input_file const sides[2], change_record *hunk) {
  side_printer *printer = static_cast<side_printer *>(state);
  lin first0, last0, first1, last1;
  int kind = analyze_hunk(sides, hunk, printer->options, &first0, &last0, &first1, &last1);
  // An ignorable hunk stays part of the unchanged run around it.
  if (!kind) return;

  print_sidemerge_common_lines(printer, sides, first0, first1);
  if (settings.sidemerge_merge_assist)
    print_block_line(printer, 'c', last0 - first0 + 1, last1 - first1 + 1);

  char const *const *lines0 = sides[0].line_starts;
  char const *const *lines1 = sides[1].line_starts;
  change_emphasis emphasis;
  find_change_emphasis(sides, hunk, printer->options, &emphasis);
  lin i0 = first0, i1 = first1;
  if (kind == (HUNK_DELETES | HUNK_INSERTS))
    for (; i0 <= last0 && i1 <= last1; i0++, i1++) {
      line_paint paint0 = changed_line_paint(&printer->moved, &emphasis, 0, i0, i0 - first0);
      line_paint paint1 = changed_line_paint(&printer->moved, &emphasis, 1, i1, i1 - first1);
      print_1sidemerge_line(printer, &lines0[i0], '|', &lines1[i1], &paint0, &paint1);
      check_output();
    }
  for (; i1 <= last1; i1++) {
    line_paint paint = changed_line_paint(&printer->moved, &emphasis, 1, i1, i1 - first1);
    print_1sidemerge_line(printer, nullptr, '>', &lines1[i1], nullptr, &paint);
    check_output();
  }
  for (; i0 <= last0; i0++) {
    line_paint paint = changed_line_paint(&printer->moved, &emphasis, 0, i0, i0 - first0);
    print_1sidemerge_line(printer, &lines0[i0], '<', nullptr, &paint);
    check_output();
  }
  free_change_emphasis(&emphasis);
  printer->next0 = last0 + 1;
  printer->next1 = last1 + 1;
}

void print_sidemerge_script(input_file const sides[2], change_record *script,
                            compare_options const *options) {
  // Printed even when nothing differs: every line is shown.
  begin_output();
  side_printer printer = {options, -sides[0].prefix_lines, -sides[0].prefix_lines, false, {},
                          nullptr, 0};
  find_moved_lines(sides, script, &printer.moved);
  print_script(sides, script, find_change, print_sidemerge_hunk, &printer);
  free_moved_lines(&printer.moved);
  free(printer.events);
  print_sidemerge_common_lines(&printer, sides, sides[0].valid_lines, sides[1].valid_lines);
  // The pair ends inside its last row; what the run prints next must not.
  if (printer.row_unterminated) note_open_line();
}
