// The group template interpreter: %< %> %= print the lines of a group
// through a line template, %(A=B?THEN:ELSE) chooses a part by comparing
// two numbers or group letters, and everything else is a shared directive
// or text written as it stands.
#include "lib/xalloc.h"
#include "src/diff/cli/settings.h"
#include "src/diff/formats/format_ifdef.h"
#include "src/diff/output/hunks.h"

namespace {

// Reads one operand of a conditional at *P, a decimal number up to the
// largest 64-bit value or a group letter; false when it is neither.
bool scan_operand(char const **p, line_group const groups[2], uint64_t *value) {
  char const *q = *p;
  if ('0' <= *q && *q <= '9') {
    uint64_t v = 0;
    for (; '0' <= *q && *q <= '9'; q++)
      if (__builtin_mul_overflow(v, 10u, &v) || __builtin_add_overflow(v, *q - '0', &v))
        return false;
    *value = v;
  } else {
    lin v = groups_letter_value(groups, *q);
    if (v < 0) return false;
    *value = static_cast<uint64_t>(v);
    q++;
  }
  *p = q;
  return true;
}

// Reads the test "A=B?" of a conditional starting at Q (after "%(");
// returns the position of the then-part, or null when malformed.
char const *scan_condition(char const *q, line_group const groups[2], bool *equal) {
  uint64_t a, b;
  if (!scan_operand(&q, groups, &a) || *q != '=') return nullptr;
  q++;
  if (!scan_operand(&q, groups, &b) || *q != '?') return nullptr;
  *equal = a == b;
  return q + 1;
}

// An open conditional: which part is being read, whether its test held,
// and where the text around it writes.
struct open_conditional {
  bool in_else;
  bool equal;
  FILE *outer;
};

}  // namespace

// Conditionals nest without recursion, so a template of any length (and
// -D names are copied into templates as they stand) cannot exhaust the
// stack; the open ones are kept in LEVELS.
char const *format_group(FILE *out, char const *format, char end, line_group const groups[2]) {
  open_conditional inline_levels[16];
  open_conditional *levels = inline_levels;
  size_t capacity = sizeof inline_levels / sizeof *inline_levels, depth = 0;
  FILE *to = out;  // null while a part that is not chosen is skipped
  char const *f = format;
  for (;;) {
    char c = *f;
    if (c == '\0') break;
    if (depth == 0) {
      if (c == end) break;
    } else {
      // A plain ':' ends a then-part and a plain ')' an else-part; the
      // other is text there.
      open_conditional &top = levels[depth - 1];
      if (!top.in_else && c == ':') {
        top.in_else = true;
        to = top.equal ? nullptr : top.outer;
        f++;
        continue;
      }
      if (top.in_else && c == ')') {
        to = top.outer;
        depth--;
        f++;
        continue;
      }
    }
    f++;
    if (c != '%') {
      if (to) putc_unlocked(c, to);
      continue;
    }

    switch (*f) {
      case '<':
        print_ifdef_lines(to, settings.line_format[LINE_OLD], &groups[0]);
        f++;
        continue;
      case '>':
        print_ifdef_lines(to, settings.line_format[LINE_NEW], &groups[1]);
        f++;
        continue;
      case '=':
        print_ifdef_lines(to, settings.line_format[LINE_UNCHANGED], &groups[0]);
        f++;
        continue;
      case '%':
        if (to) putc_unlocked('%', to);
        f++;
        continue;
      case '(': {
        bool equal;
        char const *then_part = scan_condition(f + 1, groups, &equal);
        if (!then_part) break;
        if (depth == capacity) {
          open_conditional *grown =
              static_cast<open_conditional *>(xnmalloc(2 * capacity, sizeof *levels));
          memcpy(grown, levels, depth * sizeof *levels);
          if (levels != inline_levels) free(levels);
          levels = grown;
          capacity *= 2;
        }
        levels[depth++] = open_conditional{false, equal, to};
        if (!equal) to = nullptr;
        f = then_part;
        continue;
      }
      default: {
        char const *next = do_printf_spec(to, f - 1, nullptr, 0, groups);
        if (!next) break;
        f = next;
        continue;
      }
    }
    // A malformed directive: its '%' alone, and the rest is read as text.
    if (to) putc_unlocked('%', to);
  }
  if (levels != inline_levels) free(levels);
  return f;
}
