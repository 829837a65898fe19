// The output channel of one file pair: standard output, or a pipe into the
// paginator (paginator.cc); the pair header of recursive runs; and the
// quoting of file names in headers. Every format printer writes through
// `outfile`.
#include "src/diff/output/output.h"

#include <cctype>
#include <climits>

#include "lib/error.h"
#include "lib/xalloc.h"
#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/output/color.h"
#include "src/diff/output/stdout.h"

// Per thread: pairs of a walk may be printed on several threads at once.
thread_local FILE *outfile;
char const change_letter[4] = {0, 'd', 'a', 'c'};

static thread_local char const *current_name0;
static thread_local char const *current_name1;
static thread_local bool currently_recursive;
void note_open_line(void) {
  if (outfile == current_stdout()) mark_stdout_line_open();
}

void setup_output(char const *name0, char const *name1, bool recursive_pair) {
  prepare_stdout();
  current_name0 = name0;
  current_name1 = name1;
  currently_recursive = recursive_pair;
  outfile = nullptr;
}

char const *output_name(int side) { return side == 0 ? current_name0 : current_name1; }

// The escape that stands for C after a backslash, 1 for an octal escape,
// or 0 when C stands for itself.
static int c_escape_char(unsigned char c) {
  switch (c) {
    case 7:
      return 'a';
    case 8:
      return 'b';
    case 9:
      return 't';
    case 10:
      return 'n';
    case 11:
      return 'v';
    case 12:
      return 'f';
    case 13:
      return 'r';
    case '"':
      return '"';
    case '\\':
      return '\\';
    default:
      return c < 32 || c >= 128;
  }
}

char const *c_escape(char const *text) {
  size_t length = 0, extra = 0;
  bool has_space = false;
  for (char const *p = text; *p; p++, length++) {
    int e = c_escape_char(static_cast<unsigned char>(*p));
    has_space |= *p == ' ';
    extra += e == 1 ? 3 : e != 0;
  }
  if (!has_space && extra == 0) return text;

  char *result = static_cast<char *>(xmalloc(length + extra + 3));
  char *q = result;
  *q++ = '"';
  for (char const *p = text; *p; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    int e = c_escape_char(c);
    if (e == 0) {
      *q++ = static_cast<char>(c);
    } else if (e == 1) {
      *q++ = '\\';
      *q++ = static_cast<char>('0' + (c >> 6));
      *q++ = static_cast<char>('0' + ((c >> 3) & 7));
      *q++ = static_cast<char>('0' + (c & 7));
    } else {
      *q++ = '\\';
      *q++ = static_cast<char>(e);
    }
  }
  *q++ = '"';
  *q = '\0';
  return result;
}

bool begin_output(void) {
  if (outfile) return false;
  close_open_line();

  char const *names[2] = {c_escape(current_name0), c_escape(current_name1)};
  char const *switches = settings.switch_string ? settings.switch_string : "";
  size_t size = 4 + strlen(switches) + 1 + strlen(names[0]) + 1 + strlen(names[1]) + 1;
  char *header = static_cast<char *>(xmalloc(size));
  snprintf(header, size, "diff%s %s %s", switches, names[0], names[1]);

  if (settings.paginate) {
    outfile = open_paginator(header);
  } else {
    outfile = current_stdout();
    if (currently_recursive) {
      start_color(outfile, COLOR_HEADER);
      put_text_in_color(outfile, COLOR_HEADER, header);
      end_color(outfile, COLOR_HEADER);
      putc('\n', outfile);
    }
  }
  free(header);
  if (names[0] != current_name0) free(const_cast<char *>(names[0]));
  if (names[1] != current_name1) free(const_cast<char *>(names[1]));
  return true;
}

void finish_output(void) {
  if (outfile && outfile != current_stdout()) close_paginator(outfile);
  outfile = nullptr;
}

// Writes the bytes of one line; with tab expansion, tabs become spaces up
// to the next stop, and a carriage return inside the line starts a new
// visual line, so the flag is repeated after it.
// Writes [BASE, LIMIT) of a line whose text goes on to TEXT_END, from
// *COLUMN on (tab expansion needs where the part begins).
static void output_line_part(char const *base, char const *limit, char const *text_end,
                             char const *flag_format, char const *line_flag, uint64_t *column) {
  FILE *out = outfile;
  if (!settings.expand_tabs) {
    fwrite_unlocked(base, 1, static_cast<size_t>(limit - base), out);
    return;
  }
  for (char const *p = base; p < limit; p++) {
    unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '\t': {
        uint64_t spaces = settings.tabsize - *column % settings.tabsize;
        *column += spaces;
        while (spaces--) putc_unlocked(' ', out);
        break;
      }
      case '\r':
        putc_unlocked(c, out);
        if (flag_format && p + 1 < text_end && p[1] != '\n') fprintf(out, flag_format, line_flag);
        *column = 0;
        break;
      case '\b':
        if (*column == 0) break;
        putc_unlocked(c, out);
        --*column;
        break;
      default:
        putc_unlocked(c, out);
        *column += isprint(c) != 0;
        break;
    }
  }
}

void output_1_line(char const *base, char const *limit, char const *flag_format,
                   char const *line_flag) {
  uint64_t column = 0;
  output_line_part(base, limit, limit, flag_format, line_flag, &column);
}

// Writes LINE_FLAG before a line starting at BASE; returns the format that
// repeats it after a carriage return, or null when there is no flag.
static char const *put_line_flag(FILE *out, char const *line_flag, char const *base) {
  if (!line_flag || !*line_flag) return nullptr;
  if (settings.suppress_blank_empty && *base == '\n') {
    // An empty line gets the flag alone, and a flag that is a lone space
    // gets nothing, so no line ends in white space.
    fputs_unlocked(line_flag + (*line_flag == ' '), out);
  } else {
    fputs_unlocked(line_flag, out);
    putc_unlocked(settings.initial_tab ? '\t' : ' ', out);
  }
  return settings.initial_tab ? "%s\t" : "%s ";
}

static void put_no_newline_marker(FILE *out) {
  fprintf(out, "\n\\ %s\n", _("No newline at end of file"));
}

void print_1_line(char const *line_flag, char const *const *line) {
  char const *base = line[0], *limit = line[1];
  FILE *out = outfile;
  char const *flag_format = put_line_flag(out, line_flag, base);
  output_1_line(base, limit, flag_format, line_flag);
  if ((!line_flag || *line_flag) && !line_has_newline(line)) put_no_newline_marker(out);
}

void print_1_colored_line(color_role role, char const *line_flag, char const *const *line) {
  if (!settings.color_output) {
    print_1_line(line_flag, line);
    return;
  }
  char const *base = line[0], *limit = line[1];
  FILE *out = outfile;
  if (line_flag) start_color(out, role);
  char const *flag_format = put_line_flag(out, line_flag, base);
  bool newline = line_has_newline(line);
  output_1_line(base, limit - newline, flag_format, line_flag);
  end_color(out, role);
  if (newline)
    putc_unlocked('\n', out);
  else if (!line_flag || *line_flag)
    put_no_newline_marker(out);
}

static bool is_trailing_space(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

void print_1_painted_line(line_paint const *paint, char const *line_flag,
                          char const *const *line) {
  if (!settings.color_output) {
    print_1_line(line_flag, line);
    return;
  }
  char const *base = line[0], *limit = line[1];
  FILE *out = outfile;
  color_role role = paint->role;
  if (line_flag) start_color(out, role);
  char const *flag_format = put_line_flag(out, line_flag, base);
  bool newline = line_has_newline(line);
  char const *text_end = limit - newline;
  char const *space = text_end;
  if (paint->trailing_space)
    while (space > base && is_trailing_space(static_cast<unsigned char>(space[-1]))) space--;

  uint64_t column = 0;
  char const *p = base;
  bool role_open = true;
  for (lin k = 0; k < paint->part_count; k++) {
    char const *begin = paint->parts[k].begin < p ? p : paint->parts[k].begin;
    char const *end = paint->parts[k].end < space ? paint->parts[k].end : space;
    if (begin >= end) continue;
    output_line_part(p, begin, text_end, flag_format, line_flag, &column);
    fputs_unlocked(color_open[paint->emphasis], out);
    output_line_part(begin, end, text_end, flag_format, line_flag, &column);
    // Closing the emphasis resets every attribute; the line's colour goes
    // on where more of the line follows.
    fputs_unlocked(color_close[paint->emphasis], out);
    role_open = end < space;
    if (role_open) fputs_unlocked(color_open[role], out);
    p = end;
  }
  output_line_part(p, space, text_end, flag_format, line_flag, &column);
  if (role_open) end_color(out, role);
  if (space < text_end) {
    fputs_unlocked(color_open[COLOR_TRAILING_SPACE], out);
    output_line_part(space, text_end, text_end, flag_format, line_flag, &column);
    fputs_unlocked(color_close[COLOR_TRAILING_SPACE], out);
  }
  if (newline)
    putc_unlocked('\n', out);
  else if (!line_flag || *line_flag)
    put_no_newline_marker(out);
}
