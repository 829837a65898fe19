// Hunks of an edit script: user-visible line numbers and ranges, whether a
// hunk deletes, inserts or changes lines (or holds only ignorable lines),
// and the one walk that cuts a script into hunks for a format's printer.
#include "src/diff/output/hunks.h"

#include <cctype>
#include <cinttypes>
#include <limits>

#include "lib/error.h"
#include "src/diff/diff.h"
#include "src/diff/output/messages.h"
#include "src/diff/output/output.h"
#include "src/diff/output/stdout.h"

lin translate_line_number(input_file const *file, lin i) { return i + file->prefix_lines + 1; }

void translate_range(input_file const *file, lin a, lin b, lin *aptr, lin *bptr) {
  *aptr = translate_line_number(file, a);
  *bptr = translate_line_number(file, b);
}

void print_number_range(char sepchar, input_file const *file, lin a, lin b) {
  lin ta, tb;
  translate_range(file, a, b, &ta, &tb);
  // An empty range (b == a - 1) prints the line before it, 0 at the top.
  if (tb > ta)
    fprintf(outfile, "%" PRId64 "%c%" PRId64, ta, sepchar, tb);
  else
    fprintf(outfile, "%" PRId64, tb);
}

// REQUIRES: ignore_blank_lines or an ignore pattern.
// A line whose end excludes an appended newline (the last line of a file
// without one) is judged by all of its bytes; otherwise the newline is not
// part of the text.
static bool line_is_ignorable(char const *const *line, compare_options const *options,
                              bool skip_white_space) {
  char const *base = line[0];
  char const *limit = line[1];
  if (line_has_newline(line)) limit--;
  if (options->ignore_blank_lines) {
    char const *p = base;
    if (skip_white_space)
      while (p < limit && isspace(static_cast<unsigned char>(*p))) p++;
    if (p == limit) return true;
  }
  // The search takes an int length; a longer line cannot be searched whole
  // and is kept, since a truncated search could hide a real change.
  if (options->ignore_regexp && limit - base <= std::numeric_limits<regoff_t>::max()) {
    regoff_t length = static_cast<regoff_t>(limit - base);
    if (re_search(options->ignore_regexp, base, length, 0, length, nullptr) >= 0) return true;
  }
  return false;
}

int analyze_hunk(input_file const sides[2], change_record *hunk, compare_options const *options,
                 lin *first0, lin *last0, lin *first1, lin *last1) {
  bool trivial = options->ignore_blank_lines || options->ignore_regexp;
  bool skip_white_space = options->ignore_blank_lines && options->white_space >= WS_TRAILING;
  lin show_from = 0, show_to = 0;
  *first0 = hunk->line0;
  *first1 = hunk->line1;
  for (change_record *next = hunk; next; next = next->link) {
    lin l0 = next->line0 + next->deleted - 1;
    lin l1 = next->line1 + next->inserted - 1;
    show_from += next->deleted;
    show_to += next->inserted;
    *last0 = l0;
    *last1 = l1;
    for (lin i = next->line0; trivial && i <= l0; i++)
      trivial = line_is_ignorable(&sides[0].line_starts[i], options, skip_white_space);
    for (lin i = next->line1; trivial && i <= l1; i++)
      trivial = line_is_ignorable(&sides[1].line_starts[i], options, skip_white_space);
  }
  if (trivial) return 0;
  return (show_from ? HUNK_DELETES : 0) | (show_to ? HUNK_INSERTS : 0);
}

change_record *find_change(void *, change_record *start) { return start; }

change_record *find_reverse_change(void *, change_record *start) { return start; }

void print_script(input_file const sides[2], change_record *script, hunk_finder find_hunk_end,
                  hunk_printer print_hunk, void *state) {
  change_record *next = script;
  while (next) {
    change_record *end = find_hunk_end(state, next);
    change_record *rest = end->link;
    end->link = nullptr;
    print_hunk(state, sides, next);
    end->link = rest;
    next = rest;
    // Standard output that can no longer be written (a full disk, a pipe
    // whose reader is gone) ends the run now rather than after the whole
    // script has been formatted for nothing.
    if (stdout_write_failed(outfile)) fatal("write failed");
  }
}
