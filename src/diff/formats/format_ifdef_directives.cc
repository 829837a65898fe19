// The directives that group and line templates share: %c'C' and %c'\OOO'
// write one byte; %[-'0][WIDTH][.[PREC]]{doxX}LETTER writes a line number or
// count as the C formatted printer would.
#include <climits>

#include "src/diff/formats/format_ifdef.h"
#include "src/diff/output/hunks.h"

lin groups_letter_value(line_group const groups[2], char letter) {
  line_group const *g = &groups[0];
  if ('A' <= letter && letter <= 'Z') {
    g = &groups[1];
    letter = static_cast<char>(letter - 'A' + 'a');
  }
  // For an empty group, f is the line after its place and l = e = f - 1.
  lin first = translate_line_number(g->file, g->from);
  lin count = g->upto - g->from;
  switch (letter) {
    case 'e':
      return first - 1;
    case 'f':
      return first;
    case 'l':
      return first + count - 1;
    case 'm':
      return first + count;
    case 'n':
      return count;
    default:
      return -1;
  }
}

char const *scan_char_literal(char const *lit, char *value) {
  char const *p = lit;
  char c = *p++;
  if (c == '\0' || c == '\'') return nullptr;
  if (c == '\\') {
    unsigned code = 0;
    int digits = 0;
    // A fourth digit is not an escape of its own: it is not the closing
    // quote, so the literal is malformed.
    for (; digits < 3 && '0' <= *p && *p <= '7'; digits++) code = code * 8 + (*p++ - '0');
    if (digits == 0) return nullptr;
    c = static_cast<char>(code % 256);
  }
  if (*p != '\'') return nullptr;
  *value = c;
  return p + 1;
}

// Reads a run of decimal digits at *P into *VALUE, leaving *P after the
// whole run; false when it does not fit the int that the formatted printer
// takes for a width or precision (the printer would fail and write nothing).
static bool scan_count(char const **p, int *value) {
  long long v = 0;
  bool fits = true;
  for (; '0' <= **p && **p <= '9'; ++*p) {
    if (fits) v = v * 10 + (**p - '0');
    if (v > INT_MAX) fits = false;
  }
  *value = fits ? static_cast<int>(v) : INT_MAX;
  return fits;
}

char const *do_printf_spec(FILE *out, char const *spec, input_file const *file, lin n,
                           line_group const *groups) {
  char const *p = spec + 1;
  bool left = false, grouping = false, zero = false;
  for (;; p++) {
    if (*p == '-')
      left = true;
    else if (*p == '\'')
      grouping = true;
    else if (*p == '0')
      zero = true;
    else
      break;
  }
  int width = -1, precision = -1;
  // Only a number is printed in a field: a literal takes any width.
  bool fits = true;
  if ('1' <= *p && *p <= '9') fits = scan_count(&p, &width);
  if (*p == '.') {
    p++;
    fits &= scan_count(&p, &precision);
  }

  // Every test below stops at the NUL that ends the template.
  char conversion = *p++;
  switch (conversion) {
    case 'c': {
      if (*p != '\'') return nullptr;
      char value;
      char const *after = scan_char_literal(p + 1, &value);
      if (!after) return nullptr;
      if (out) putc_unlocked(value, out);
      return after;
    }
    case 'd':
    case 'o':
    case 'x':
    case 'X': {
      if (!fits) return nullptr;
      char letter = *p;
      lin value;
      if (groups) {
        value = groups_letter_value(groups, letter);
        if (value < 0) return nullptr;
      } else {
        if (letter != 'n') return nullptr;
        value = translate_line_number(file, n);
      }
      if (out) {
        // The flags as given, with the width and precision passed as
        // arguments: the same output as the directive's own digits, from a
        // format of bounded length however the directive is spelled.
        char format[12];
        char *f = format;
        *f++ = '%';
        if (left) *f++ = '-';
        if (grouping) *f++ = '\'';
        if (zero) *f++ = '0';
        if (width >= 0) *f++ = '*';
        if (precision >= 0) *f++ = '.', *f++ = '*';
        *f++ = 'l';
        *f++ = conversion;
        *f = '\0';
        long v = value;
        if (width >= 0 && precision >= 0)
          fprintf(out, format, width, precision, v);
        else if (width >= 0)
          fprintf(out, format, width, v);
        else if (precision >= 0)
          fprintf(out, format, precision, v);
        else
          fprintf(out, format, v);
      }
      return p + 1;
    }
    default:
      return nullptr;
  }
}
