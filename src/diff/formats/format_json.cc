// JSON Lines: one object per line for every file pair and notice. A pair
// that differs is {"old": {"path": ...}, "new": {"path": ...}, "status":
// "different", "hunks": [...]}, each hunk in the unified shape with its
// lines as {"op": " " | "-" | "+", "text": ..., "newline": true | false}.
// Text that is not valid UTF-8 is given as "text_base64" (names as
// "path_base64"), so that every byte comes back exactly.
#include <cinttypes>
#include <cstring>

#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/formats/formats.h"
#include "src/diff/output/hunks.h"
#include "src/diff/output/json_text.h"
#include "src/diff/output/output.h"
#include "src/diff/output/stdout.h"

namespace {

struct json_printer {
  FILE *out;
  compare_options const *options;
  bool first_hunk;
};

// The unified grouping: changes share a hunk when their context would
// touch; a change made only of ignorable lines joins only when fewer than
// `context` lines lie between.
change_record *find_json_hunk(void *state, change_record *start) {
  lin context = static_cast<json_printer *>(state)->options->context;
  lin plain = context > INT64_MAX / 2 - 1 ? INT64_MAX : 2 * context + 1;
  change_record *current = start;
  for (;;) {
    change_record *next = current->link;
    if (!next) return current;
    lin gap = next->line0 - (current->line0 + current->deleted);
    lin threshold = current->ignore || next->ignore ? context : plain;
    if (gap >= threshold) return current;
    current = next;
  }
}

void put_line(FILE *out, char op, char const *const *line, bool *first) {
  char const *begin = line[0], *end = line[1];
  bool newline = line_has_newline(line);
  if (newline) end--;
  fprintf(out, "%s{\"op\": \"%c\", ", *first ? "" : ", ", op);
  *first = false;
  put_text_member(out, "text", begin, end - begin);
  fprintf(out, ", \"newline\": %s}", newline ? "true" : "false");
}

// The start and count of a unified range of indexes A to B of FILE.
void range_numbers(input_file const *file, lin a, lin b, lin *start, lin *count) {
  lin ta, tb;
  translate_range(file, a, b, &ta, &tb);
  *count = tb - ta + 1;
  *start = *count == 0 ? tb : ta;
}

void print_json_hunk(void *state, input_file const sides[2], change_record *hunk) {
  json_printer *p = static_cast<json_printer *>(state);
  lin first0, last0, first1, last1;
  if (!analyze_hunk(sides, hunk, p->options, &first0, &last0, &first1, &last1)) return;
  lin context = p->options->context;
  first0 = first0 - context > -sides[0].prefix_lines ? first0 - context : -sides[0].prefix_lines;
  first1 = first1 - context > -sides[1].prefix_lines ? first1 - context : -sides[1].prefix_lines;
  last0 = last0 < sides[0].valid_lines - context ? last0 + context : sides[0].valid_lines - 1;
  last1 = last1 < sides[1].valid_lines - context ? last1 + context : sides[1].valid_lines - 1;

  FILE *out = p->out;
  lin start0, count0, start1, count1;
  range_numbers(&sides[0], first0, last0, &start0, &count0);
  range_numbers(&sides[1], first1, last1, &start1, &count1);
  fprintf(out,
          "%s{\"old_start\": %" PRId64 ", \"old_count\": %" PRId64 ", \"new_start\": %" PRId64
          ", \"new_count\": %" PRId64 ", \"lines\": [",
          p->first_hunk ? "" : ", ", start0, count0, start1, count1);
  p->first_hunk = false;
  bool first_line = true;
  lin i = first0, j = first1;
  change_record *next = hunk;
  while (i <= last0 || j <= last1) {
    if (!next || i < next->line0) {
      put_line(out, ' ', &sides[0].line_starts[i], &first_line);
      i++, j++;
      continue;
    }
    for (lin k = 0; k < next->deleted; k++)
      put_line(out, '-', &sides[0].line_starts[i++], &first_line);
    for (lin k = 0; k < next->inserted; k++)
      put_line(out, '+', &sides[1].line_starts[j++], &first_line);
    next = next->link;
  }
  fputs_unlocked("]}", out);
}

}  // namespace

void print_json_script(input_file const sides[2], change_record *script,
                       compare_options const *options, char const *old_name, char const *new_name) {
  prepare_stdout();
  FILE *out = current_stdout();
  bool ignoring = options->ignore_blank_lines || options->ignore_regexp;
  for (change_record *c = script; c; c = c->link) {
    c->ignore = false;
    if (!ignoring) continue;
    change_record *rest = c->link;
    c->link = nullptr;
    lin first0, last0, first1, last1;
    c->ignore = !analyze_hunk(sides, c, options, &first0, &last0, &first1, &last1);
    c->link = rest;
  }
  put_pair_start(out, old_name, new_name, "different");
  fputs_unlocked(", \"hunks\": [", out);
  json_printer printer{out, options, true};
  print_script(sides, script, find_json_hunk, print_json_hunk, &printer);
  fputs_unlocked("]}\n", out);
}
