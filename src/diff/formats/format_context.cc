// The context and unified formats: nearby changes grouped into hunks, each
// shown with up to `context` unchanged lines around it. Context hunks list
// the old lines ("!", "-") and then the new ("!", "+"); unified hunks
// interleave "-" and "+" lines between " " lines under one "@@" range line.
#include "src/diff/formats/format_context.h"

#include <cctype>
#include <cinttypes>
#include <climits>

#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/output/emphasis.h"
#include "src/diff/output/moved.h"
#include "src/diff/formats/format_context.h"
#include "src/diff/formats/format_words.h"
#include "src/diff/formats/formats.h"
#include "src/diff/output/color.h"
#include "src/diff/output/hunks.h"
#include "src/diff/output/output.h"

namespace {

constexpr lin lin_max = INT64_MAX;

// The -p/-F pattern exists once one was given.
bool function_regexp_present() {
  return settings.function_regexp_list.pattern_text != nullptr &&
         settings.function_regexp.buffer != nullptr;
}

// Widens [*first, *last] of FILE by CONTEXT lines, clamped to the recorded
// lines. Written so that a huge context cannot overflow.
void widen_range(input_file const *file, lin context, lin *first, lin *last) {
  lin lowest = -file->prefix_lines;
  *first = *first - lowest <= context ? lowest : *first - context;
  *last = *last < file->valid_lines - context ? *last + context : file->valid_lines - 1;
}

// What the printer carries from one hunk to the next.
struct context_printer {
  compare_options const *options;
  bool unified;
  // Where the last function-line search began, and the line it last found
  // (lin_max: none yet).
  lin last_search;
  lin last_match;
  moved_lines moved;  // the moved lines of the pair, when they are coloured
};

void mark_ignorable(input_file const sides[2], change_record *script,
                    compare_options const *options) {
  while (script) {
    change_record *next = script->link;
    lin first0, last0, first1, last1;
    script->link = nullptr;
    script->ignore = !analyze_hunk(sides, script, options, &first0, &last0, &first1, &last1);
    script->link = next;
    script = next;
  }
}

change_record *find_hunk(void *state, change_record *start) {
  lin const context = static_cast<context_printer *>(state)->options->context;
  // Two changes share a hunk when their context regions touch: a gap of at
  // most 2 * context lines. Beyond 2^62 the doubling would overflow, and
  // every gap is below the cap anyway.
  lin threshold = context > INT64_MAX / 2 ? lin_max : 2 * context + 1;
  lin ignorable_threshold = context;
  change_record *current = start;
  for (;;) {
    lin top0 = current->line0 + current->deleted;
    change_record *next = current->link;
    if (!next) return current;
    lin limit = current->ignore || next->ignore ? ignorable_threshold : threshold;
    // The gap is the same on both sides: next->line1 - top1 == next->line0 - top0.
    if (!(next->line0 - top0 < limit)) return current;
    current = next;
  }
}

// The last line before START that matches the function pattern, searched
// back to where the previous search began; else the line found last time.
char const *find_function(context_printer *printer, char const *const *linep, lin start) {
  lin previous = printer->last_search;
  printer->last_search = start;
  for (lin i = start - 1; i >= previous; i--) {
    char const *line = linep[i];
    size_t length = linep[i + 1] - line;
    // The line's newline is not part of the searched text.
    if (length && line[length - 1] == '\n') length--;
    if (length > INT_MAX) length = INT_MAX;
    int len = static_cast<int>(length);
    if (re_search(&settings.function_regexp, line, len, 0, len, nullptr) >= 0) {
      printer->last_match = i;
      return line;
    }
  }
  // An earlier hunk's function line still applies when nothing new matched.
  return printer->last_match != lin_max ? linep[printer->last_match] : nullptr;
}

void print_context_function(FILE *out, char const *function) {
  // REQUIRES: the line ends in a newline within the buffer; a last line
  // without one still has the appended newline behind it.
  putc_unlocked(' ', out);
  char const *p = function;
  while (*p != '\n' && isspace(static_cast<unsigned char>(*p))) p++;
  char const *limit = p;
  while (limit - p < 40 && *limit != '\n') limit++;
  while (limit > p && isspace(static_cast<unsigned char>(limit[-1]))) limit--;
  if (limit == p) return;
  start_color(out, COLOR_FUNCTION);
  fwrite_unlocked(p, 1, limit - p, out);
  end_color(out, COLOR_FUNCTION);
}

void print_context_number_range(input_file const *file, lin a, lin b) {
  lin ta, tb;
  translate_range(file, a, b, &ta, &tb);
  if (tb > ta)
    fprintf(outfile, "%" PRId64 ",%" PRId64, ta, tb);
  else
    fprintf(outfile, "%" PRId64, tb);
}

void print_unidiff_number_range(input_file const *file, lin a, lin b) {
  lin ta, tb;
  translate_range(file, a, b, &ta, &tb);
  if (tb > ta)
    fprintf(outfile, "%" PRId64 ",%" PRId64, ta, tb - ta + 1);
  else if (tb == ta)
    fprintf(outfile, "%" PRId64, tb);
  else
    fprintf(outfile, "%" PRId64 ",0", tb);
}

// Analyses a hunk and widens it by its context; finds its function line.
// Returns the hunk kind; 0 means nothing is to be printed.
int prepare_hunk(context_printer *printer, input_file const sides[2], change_record *hunk,
                 lin *first0, lin *last0, lin *first1, lin *last1, char const **function) {
  int kind = analyze_hunk(sides, hunk, printer->options, first0, last0, first1, last1);
  if (!kind) return 0;
  widen_range(&sides[0], printer->options->context, first0, last0);
  widen_range(&sides[1], printer->options->context, first1, last1);
  *function =
      function_regexp_present() ? find_function(printer, sides[0].line_starts, *first0) : nullptr;
  if (begin_output()) print_context_header(sides, printer->unified);
  return kind;
}

// The lines FIRST to LAST of SIDE in a context hunk: "!" for the lines of
// a change that both removes and adds, else "-" or "+", and "  " for the
// unchanged ones.
void print_context_side(context_printer const *printer, input_file const sides[2],
                        change_record *hunk, int side, lin first, lin last) {
  char const *const *lines = sides[side].line_starts;
  change_record *next = hunk;
  change_emphasis emphasis = {};
  auto start_of = [side](change_record const *e) { return side ? e->line1 : e->line0; };
  auto count_of = [side](change_record const *e) { return side ? e->inserted : e->deleted; };
  for (lin i = first; i <= last; i++) {
    while (next && start_of(next) + count_of(next) <= i) {
      next = next->link;
      free_change_emphasis(&emphasis);
    }
    if (next && start_of(next) <= i) {
      if (i == start_of(next)) find_change_emphasis(sides, next, printer->options, &emphasis);
      line_paint paint = changed_line_paint(&printer->moved, &emphasis, side, i, i - start_of(next));
      // A change that both removes and adds is marked "!" on both sides.
      char const *flag = (side ? next->deleted : next->inserted) > 0 ? "!" : side ? "+" : "-";
      print_1_painted_line(&paint, flag, &lines[i]);
    } else {
      print_1_line(" ", &lines[i]);
    }
  }
  free_change_emphasis(&emphasis);
}

void print_context_hunk(void *state, input_file const sides[2], change_record *hunk) {
  lin first0, last0, first1, last1;
  char const *function;
  context_printer *printer = static_cast<context_printer *>(state);
  int kind = prepare_hunk(printer, sides, hunk, &first0, &last0, &first1, &last1, &function);
  if (!kind) return;
  FILE *out = outfile;

  start_color(out, COLOR_RANGE);
  fputs_unlocked("***************", out);
  end_color(out, COLOR_RANGE);
  if (function) print_context_function(out, function);
  putc_unlocked('\n', out);
  start_color(out, COLOR_RANGE);
  fputs_unlocked("*** ", out);
  print_context_number_range(&sides[0], first0, last0);
  fputs_unlocked(" ****", out);
  end_color(out, COLOR_RANGE);
  putc_unlocked('\n', out);

  if (kind & HUNK_DELETES) print_context_side(printer, sides, hunk, 0, first0, last0);

  start_color(out, COLOR_RANGE);
  fputs_unlocked("--- ", out);
  print_context_number_range(&sides[1], first1, last1);
  fputs_unlocked(" ----", out);
  end_color(out, COLOR_RANGE);
  putc_unlocked('\n', out);

  if (kind & HUNK_INSERTS) print_context_side(printer, sides, hunk, 1, first1, last1);
}

// Writes the unified flag of one changed line: the mark, then a tab under
// --initial-tab unless the line is empty and --suppress-blank-empty holds.
void put_unidiff_flag(FILE *out, char mark, char const *line) {
  putc_unlocked(mark, out);
  if (settings.initial_tab && !(settings.suppress_blank_empty && *line == '\n'))
    putc_unlocked('\t', out);
}

void print_unidiff_hunk(void *state, input_file const sides[2], change_record *hunk) {
  lin first0, last0, first1, last1;
  char const *function;
  if (!prepare_hunk(static_cast<context_printer *>(state), sides, hunk, &first0, &last0, &first1,
                    &last1, &function))
    return;
  FILE *out = outfile;

  start_color(out, COLOR_RANGE);
  fputs_unlocked("@@ -", out);
  print_unidiff_number_range(&sides[0], first0, last0);
  fputs_unlocked(" +", out);
  print_unidiff_number_range(&sides[1], first1, last1);
  fputs_unlocked(" @@", out);
  end_color(out, COLOR_RANGE);
  if (function) print_context_function(out, function);
  putc_unlocked('\n', out);
  if (settings.word_diff) {
    print_word_diff_lines(sides, hunk, static_cast<context_printer *>(state)->options, first0,
                          last0, first1, last1);
    return;
  }

  char const *const *lines0 = sides[0].line_starts;
  char const *const *lines1 = sides[1].line_starts;
  change_record *next = hunk;
  lin i = first0, j = first1;
  while (i <= last0 || j <= last1) {
    if (!next || i < next->line0) {
      // Unchanged lines come from file 0, even where the ignore options
      // made differing text of file 1 compare equal.
      if (!(settings.suppress_blank_empty && *lines0[i] == '\n'))
        putc_unlocked(settings.initial_tab ? '\t' : ' ', out);
      print_1_line(nullptr, &lines0[i]);
      i++;
      j++;
    } else {
      context_printer const *printer = static_cast<context_printer const *>(state);
      change_emphasis emphasis;
      find_change_emphasis(sides, next, printer->options, &emphasis);
      for (lin k = 0; k < next->deleted; k++, i++) {
        line_paint paint = changed_line_paint(&printer->moved, &emphasis, 0, i, k);
        start_color(out, paint.role);
        put_unidiff_flag(out, '-', lines0[i]);
        print_1_painted_line(&paint, nullptr, &lines0[i]);
      }
      for (lin k = 0; k < next->inserted; k++, j++) {
        line_paint paint = changed_line_paint(&printer->moved, &emphasis, 1, j, k);
        start_color(out, paint.role);
        put_unidiff_flag(out, '+', lines1[j]);
        print_1_painted_line(&paint, nullptr, &lines1[j]);
      }
      free_change_emphasis(&emphasis);
      next = next->link;
    }
  }
}

}  // namespace

void print_context_script(input_file const sides[2], change_record *script, bool unified,
                          compare_options const *options) {
  if (hunks_can_be_ignored(options)) {
    mark_ignorable(sides, script, options);
  } else {
    for (change_record *e = script; e; e = e->link) e->ignore = false;
  }
  context_printer printer = {options, unified, -sides[0].prefix_lines, lin_max, {}};
  find_moved_lines(sides, script, &printer.moved);
  print_script(sides, script, find_hunk, unified ? print_unidiff_hunk : print_context_hunk,
               &printer);
  free_moved_lines(&printer.moved);
}
