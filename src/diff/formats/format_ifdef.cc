// The if-then-else output: both files merged into one text, each run of
// unchanged, deleted, inserted or changed lines written through its group
// template, and each line of a run through its line template (-D NAME makes
// templates that bracket changes in #ifndef NAME / #else / #endif).
#include "src/diff/formats/format_ifdef.h"

#include "src/diff/cli/settings.h"
#include "src/diff/formats/formats.h"
#include "src/diff/output/hunks.h"
#include "src/diff/output/output.h"

// Interprets FORMAT for lines [BEG0, END0) of side 0 and [BEG1, END1) of
// side 1.
static void format_ifdef(input_file const sides[2], char const *format, lin beg0, lin end0,
                         lin beg1, lin end1) {
  line_group const groups[2] = {{&sides[0], beg0, end0}, {&sides[1], beg1, end1}};
  format_group(outfile, format, '\0', groups);
}

// What the printer carries from one hunk to the next.
struct ifdef_printer {
  compare_options const *options;
  // The first line of each file not yet printed.
  lin next_line0;
  lin next_line1;
};

// The unchanged lines before the hunk, then the hunk. An ignorable hunk
// prints nothing now: its lines become part of the next unchanged run.
static void print_ifdef_hunk(void *state, input_file const sides[2], change_record *hunk) {
  ifdef_printer *printer = static_cast<ifdef_printer *>(state);
  lin first0, last0, first1, last1;
  int kind = analyze_hunk(sides, hunk, printer->options, &first0, &last0, &first1, &last1);
  if (!kind) return;
  begin_output();
  if (printer->next_line0 < first0 || printer->next_line1 < first1)
    format_ifdef(sides, settings.group_format[GROUP_UNCHANGED], printer->next_line0, first0,
                 printer->next_line1, first1);
  printer->next_line0 = last0 + 1;
  printer->next_line1 = last1 + 1;
  format_ifdef(sides, settings.group_format[kind], first0, last0 + 1, first1, last1 + 1);
}

// REQUIRES: every line of the common prefix is in the line tables whenever
// the unchanged templates can print lines.
void print_ifdef_script(input_file const sides[2], change_record *script,
                        compare_options const *options) {
  // The common prefix has the same length in both files.
  ifdef_printer printer = {options, -sides[0].prefix_lines, -sides[0].prefix_lines};
  print_script(sides, script, find_change, print_ifdef_hunk, &printer);
  if (printer.next_line0 < sides[0].valid_lines || printer.next_line1 < sides[1].valid_lines) {
    begin_output();
    format_ifdef(sides, settings.group_format[GROUP_UNCHANGED], printer.next_line0,
                 sides[0].valid_lines, printer.next_line1, sides[1].valid_lines);
  }
}
