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
#include "src/diff/output/output.h"

namespace {

// Whether [TEXT, TEXT + LENGTH) is well-formed UTF-8: no overlong forms,
// no surrogates, nothing past U+10FFFF.
bool valid_utf8(unsigned char const *text, size_t length) {
  size_t i = 0;
  while (i < length) {
    unsigned char c = text[i];
    if (c < 0x80) {
      i++;
      continue;
    }
    size_t more;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (length - i <= more) return false;
    if (text[i + 1] < low || text[i + 1] > high) return false;
    for (size_t k = 2; k <= more; k++)
      if ((text[i + k] & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

void put_base64(FILE *out, unsigned char const *text, size_t length) {
  static char const digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  putc_unlocked('"', out);
  for (size_t i = 0; i < length; i += 3) {
    unsigned v = text[i] << 16;
    if (i + 1 < length) v |= text[i + 1] << 8;
    if (i + 2 < length) v |= text[i + 2];
    putc_unlocked(digits[v >> 18], out);
    putc_unlocked(digits[(v >> 12) & 63], out);
    putc_unlocked(i + 1 < length ? digits[(v >> 6) & 63] : '=', out);
    putc_unlocked(i + 2 < length ? digits[v & 63] : '=', out);
  }
  putc_unlocked('"', out);
}

// A JSON string of valid UTF-8.
void put_json_string(FILE *out, char const *text, size_t length) {
  putc_unlocked('"', out);
  for (size_t i = 0; i < length; i++) {
    unsigned char c = text[i];
    if (c == '"' || c == '\\') {
      putc_unlocked('\\', out);
      putc_unlocked(c, out);
    } else if (c == '\n') {
      fputs_unlocked("\\n", out);
    } else if (c == '\t') {
      fputs_unlocked("\\t", out);
    } else if (c == '\r') {
      fputs_unlocked("\\r", out);
    } else if (c < 0x20 || c == 0x7F) {
      fprintf(out, "\\u%04x", c);
    } else {
      putc_unlocked(c, out);
    }
  }
  putc_unlocked('"', out);
}

// "KEY": TEXT, or "KEY_base64": its bytes when it is not UTF-8.
void put_text_member(FILE *out, char const *key, char const *text, size_t length) {
  if (valid_utf8(reinterpret_cast<unsigned char const *>(text), length)) {
    fprintf(out, "\"%s\": ", key);
    put_json_string(out, text, length);
  } else {
    fprintf(out, "\"%s_base64\": ", key);
    put_base64(out, reinterpret_cast<unsigned char const *>(text), length);
  }
}

void put_side(FILE *out, char const *key, char const *name) {
  fprintf(out, "\"%s\": {", key);
  put_text_member(out, "path", name, strlen(name));
  putc_unlocked('}', out);
}

void put_pair_start(FILE *out, char const *old_name, char const *new_name, char const *status) {
  putc_unlocked('{', out);
  put_side(out, "old", old_name);
  fputs_unlocked(", ", out);
  put_side(out, "new", new_name);
  fprintf(out, ", \"status\": \"%s\"", status);
}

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
  FILE *out = stdout;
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

void print_json_notice(char const *format, char const *arg1, char const *arg2, char const *arg3,
                       char const *arg4) {
  prepare_stdout();
  FILE *out = stdout;
  struct {
    char const *format;
    char const *status;
  } static const pair_notices[] = {
      {"Files %s and %s are identical\n", "same"},
      {"Files %s and %s differ\n", "different"},
      {"Binary files %s and %s differ\n", "binary"},
      {"Common subdirectories: %s and %s\n", "directories"},
      {"Symbolic links %s and %s differ\n", "symlinks"},
  };
  for (auto const &n : pair_notices) {
    if (strcmp(format, n.format) == 0) {
      put_pair_start(out, arg1, arg2, n.status);
      fputs_unlocked("}\n", out);
      return;
    }
  }
  if (strcmp(format, "File %s is a %s while file %s is a %s\n") == 0) {
    fputs_unlocked("{\"old\": {", out);
    put_text_member(out, "path", arg1, strlen(arg1));
    fputs_unlocked(", ", out);
    put_text_member(out, "kind", arg2, strlen(arg2));
    fputs_unlocked("}, \"new\": {", out);
    put_text_member(out, "path", arg3, strlen(arg3));
    fputs_unlocked(", ", out);
    put_text_member(out, "kind", arg4, strlen(arg4));
    fputs_unlocked("}, \"status\": \"kinds\"}\n", out);
    return;
  }
  // Any other notice keeps its text.
  fputs_unlocked("{\"status\": \"notice\", ", out);
  char text[4096];
  snprintf(text, sizeof text, _(format), arg1, arg2, arg3 ? arg3 : "", arg4 ? arg4 : "");
  put_text_member(out, "message", text, strlen(text));
  fputs_unlocked("}\n", out);
}

void print_json_only(int side, char const *directory, char const *name) {
  prepare_stdout();
  FILE *out = stdout;
  fprintf(out, "{\"status\": \"only\", \"side\": \"%s\", ", side == 0 ? "old" : "new");
  put_text_member(out, "directory", directory, strlen(directory));
  fputs_unlocked(", ", out);
  put_text_member(out, "name", name, strlen(name));
  fputs_unlocked("}\n", out);
}

void print_json_error(char const *name, char const *message_text) {
  prepare_stdout();
  FILE *out = stdout;
  fputs_unlocked("{\"status\": \"error\", ", out);
  put_text_member(out, "path", name, strlen(name));
  fputs_unlocked(", ", out);
  put_text_member(out, "message", message_text, strlen(message_text));
  fputs_unlocked("}\n", out);
}
