// The four formats that give each change as a command line and its text:
// normal ("3,4c3,5", "< old", "---", "> new"), ed script (commands from the
// end of the file back, "a"/"c" text ended by "."), forward ed ("c3 4")
// and RCS ("d3 2", "a4 1" numbered against the original file).
#include <cinttypes>

#include "src/diff/diff.h"
#include "src/diff/output/emphasis.h"
#include "src/diff/output/moved.h"
#include "src/diff/formats/formats.h"
#include "src/diff/output/color.h"
#include "src/diff/output/hunks.h"
#include "src/diff/output/output.h"

// The four printers carry nothing from hunk to hunk but the options and,
// for the normal style, the moved lines of the pair.
struct normal_printer {
  compare_options const *options;
  moved_lines moved;  // when they are coloured
};

static void print_normal_hunk(void *state, input_file const sides[2], change_record *hunk) {
  compare_options const *options = static_cast<normal_printer *>(state)->options;
  lin first0, last0, first1, last1;
  int kind = analyze_hunk(sides, hunk, options, &first0, &last0, &first1, &last1);
  if (!kind) return;
  begin_output();

  start_color(outfile, COLOR_RANGE);
  print_number_range(',', &sides[0], first0, last0);
  putc_unlocked(change_letter[kind], outfile);
  print_number_range(',', &sides[1], first1, last1);
  end_color(outfile, COLOR_RANGE);
  putc_unlocked('\n', outfile);

  normal_printer const *printer = static_cast<normal_printer const *>(state);
  change_emphasis emphasis;
  find_change_emphasis(sides, hunk, options, &emphasis);
  if (kind & HUNK_DELETES)
    for (lin i = first0; i <= last0; i++) {
      line_paint paint = changed_line_paint(&printer->moved, &emphasis, 0, i, i - first0);
      print_1_painted_line(&paint, "<", &sides[0].line_starts[i]);
    }
  if (kind == (HUNK_DELETES | HUNK_INSERTS)) fputs_unlocked("---\n", outfile);
  if (kind & HUNK_INSERTS)
    for (lin i = first1; i <= last1; i++) {
      line_paint paint = changed_line_paint(&printer->moved, &emphasis, 1, i, i - first1);
      print_1_painted_line(&paint, ">", &sides[1].line_starts[i]);
    }
  free_change_emphasis(&emphasis);
}

void print_normal_script(input_file const sides[2], change_record *script,
                         compare_options const *options) {
  normal_printer printer = {options, {}};
  find_moved_lines(sides, script, &printer.moved);
  print_script(sides, script, find_change, print_normal_hunk, &printer);
  free_moved_lines(&printer.moved);
}

// A line that is one dot would end ed's input mode, so it is written as
// two dots, input mode is left, and a substitution removes the extra dot.
static bool is_lone_dot(char const *const *line) {
  return line[1] - line[0] == 2 && line[0][0] == '.' && line[0][1] == '\n';
}

static void print_ed_hunk(void *state, input_file const sides[2], change_record *hunk) {
  compare_options const *options = static_cast<normal_printer *>(state)->options;
  lin first0, last0, first1, last1;
  int kind = analyze_hunk(sides, hunk, options, &first0, &last0, &first1, &last1);
  if (!kind) return;
  begin_output();

  print_number_range(',', &sides[0], first0, last0);
  putc_unlocked(change_letter[kind], outfile);
  putc_unlocked('\n', outfile);
  if (kind == HUNK_DELETES) return;

  bool inserting = true;
  for (lin i = first1; i <= last1; i++) {
    char const *const *line = &sides[1].line_starts[i];
    if (!inserting) {
      fputs_unlocked("a\n", outfile);
      inserting = true;
    }
    if (is_lone_dot(line)) {
      fputs_unlocked("..\n.\ns/.//\n", outfile);
      inserting = false;
    } else {
      print_1_line("", line);
    }
  }
  if (inserting) fputs_unlocked(".\n", outfile);
}

void print_ed_script(input_file const sides[2], change_record *script,
                     compare_options const *options) {
  normal_printer printer = {options, {}};
  print_script(sides, script, find_reverse_change, print_ed_hunk, &printer);
}

static void print_forward_ed_hunk(void *state, input_file const sides[2], change_record *hunk) {
  compare_options const *options = static_cast<normal_printer *>(state)->options;
  lin first0, last0, first1, last1;
  int kind = analyze_hunk(sides, hunk, options, &first0, &last0, &first1, &last1);
  if (!kind) return;
  begin_output();

  putc_unlocked(change_letter[kind], outfile);
  print_number_range(' ', &sides[0], first0, last0);
  putc_unlocked('\n', outfile);
  if (kind == HUNK_DELETES) return;

  for (lin i = first1; i <= last1; i++) print_1_line("", &sides[1].line_starts[i]);
  fputs_unlocked(".\n", outfile);
}

void print_forward_ed_script(input_file const sides[2], change_record *script,
                             compare_options const *options) {
  normal_printer printer = {options, {}};
  print_script(sides, script, find_change, print_forward_ed_hunk, &printer);
}

static void print_rcs_hunk(void *state, input_file const sides[2], change_record *hunk) {
  compare_options const *options = static_cast<normal_printer *>(state)->options;
  lin first0, last0, first1, last1;
  int kind = analyze_hunk(sides, hunk, options, &first0, &last0, &first1, &last1);
  if (!kind) return;
  begin_output();

  lin tf0, tl0;
  translate_range(&sides[0], first0, last0, &tf0, &tl0);
  if (kind & HUNK_DELETES) fprintf(outfile, "d%" PRId64 " %" PRId64 "\n", tf0, tl0 - tf0 + 1);
  if (kind & HUNK_INSERTS) {
    lin tf1, tl1;
    translate_range(&sides[1], first1, last1, &tf1, &tl1);
    // Numbers refer to the original file 0: text goes after its line tl0.
    fprintf(outfile, "a%" PRId64 " %" PRId64 "\n", tl0, tl1 - tf1 + 1);
    for (lin i = first1; i <= last1; i++) print_1_line("", &sides[1].line_starts[i]);
  }
}

void print_rcs_script(input_file const sides[2], change_record *script,
                      compare_options const *options) {
  normal_printer printer = {options, {}};
  print_script(sides, script, find_change, print_rcs_hunk, &printer);
}
