// The line template interpreter: every line of a group through a template
// such as "%L" or "- %l\n", where %L is the line, %l the line without its
// newline, and the other directives are those group templates share.
#include "src/diff/cli/settings.h"
#include "src/diff/formats/format_ifdef.h"
#include "src/diff/output/output.h"

// Writes lines [FROM, UPTO) of FILE as they stand, in one block.
static void write_lines(FILE *out, input_file const *file, lin from, lin upto) {
  char const *base = file->line_starts[from];
  fwrite_unlocked(base, 1, static_cast<size_t>(file->line_starts[upto] - base), out);
}

void print_ifdef_lines(FILE *out, char const *format, line_group const *group) {
  if (!out || !*format || group->from >= group->upto) return;
  input_file const *file = group->file;
  // Whole files pass through the two commonest templates, so they go out in
  // one block instead of line by line.
  if (!settings.expand_tabs) {
    if (strcmp(format, "%l\n") == 0) {
      write_lines(out, file, group->from, group->upto);
      // Only the last line of a file can lack its newline; it can even be
      // empty, when --strip-trailing-cr took a lone carriage return.
      if (!line_has_newline(&file->line_starts[group->upto - 1])) putc_unlocked('\n', out);
      return;
    }
    if (strcmp(format, "%L") == 0) {
      write_lines(out, file, group->from, group->upto);
      return;
    }
  }

  for (lin n = group->from; n < group->upto; n++) {
    char const *line = file->line_starts[n];
    char const *limit = file->line_starts[n + 1];
    for (char const *f = format; *f;) {
      char c = *f++;
      if (c == '%') {
        switch (*f) {
          case 'L':
            output_1_line(line, limit, nullptr, nullptr);
            f++;
            continue;
          case 'l':
            output_1_line(line, limit - line_has_newline(&file->line_starts[n]), nullptr, nullptr);
            f++;
            continue;
          case '%':
            f++;
            break;
          default: {
            char const *next = do_printf_spec(out, f - 1, file, n, nullptr);
            // A malformed directive is its '%' alone, the rest is text.
            if (next) {
              f = next;
              continue;
            }
            break;
          }
        }
      }
      putc_unlocked(c, out);
    }
  }
}
