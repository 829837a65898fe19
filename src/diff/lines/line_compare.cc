// Whether two lines differ under the ignore options: the slow, exact test
// behind a hash match, and the byte tables it shares with the hashing.
#include <cctype>
#include <cstdint>

#include "src/diff/diff.h"
#include "src/diff/lines/line_tables.h"
#include "src/diff/lines/lines.h"

static byte_tables build_byte_tables() {
  byte_tables tables;
  for (int c = 0; c < 256; c++) {
    tables.space[c] = isspace(c) != 0;
    tables.lower[c] = static_cast<unsigned char>(tolower(c));
  }
  return tables;
}

byte_tables const &locale_bytes() {
  // The locale is settled at start-up, before any pair is read. Built on
  // first use, once even when pairs are compared on several threads.
  static byte_tables const tables = build_byte_tables();
  return tables;
}

namespace {

uint64_t next_tab_stop(uint64_t column, uint64_t tabsize) {
  return column + tabsize - column % tabsize;
}

// What the scans for trailing white space have found in one line, so that
// no stretch of it is scanned twice.
struct rest_scan {
  unsigned char const *nonblank = nullptr;    // a byte that is not white space
  unsigned char const *blank_from = nullptr;  // only white space from here on
};

// Only white space from S up to and including the newline.
bool blank_rest(unsigned char const *s, rest_scan &known, byte_tables const &t) {
  if (s <= known.nonblank) return false;
  if (known.blank_from && s >= known.blank_from) return true;
  unsigned char const *q = s;
  while (*q != '\n' && t.space[*q]) q++;
  if (*q == '\n') {
    known.blank_from = s;
    return true;
  }
  known.nonblank = q;
  return false;
}

// Reads the run of spaces and tabs that C (just read, at S - 1) starts;
// returns the column it reaches from COLUMN and leaves C, S after it.
uint64_t tab_run(unsigned char &c, unsigned char const *&s, uint64_t column, uint64_t tabsize) {
  for (;;) {
    if (c == ' ')
      column++;
    else if (c == '\t')
      column = next_tab_stop(column, tabsize);
    else
      return column;
    c = *s++;
  }
}

}  // namespace

bool lines_differ(char const *a, char const *b, compare_options const *options) {
  byte_tables const &t = locale_bytes();
  white_space_mode const mode = options->white_space;
  uint64_t const tabsize = options->tabsize;
  unsigned char const *start1 = reinterpret_cast<unsigned char const *>(a);
  unsigned char const *start2 = reinterpret_cast<unsigned char const *>(b);
  unsigned char const *t1 = start1, *t2 = start2;
  uint64_t column = 0;
  rest_scan rest1, rest2;
  for (;;) {
    unsigned char c1 = *t1++, c2 = *t2++;
    if (c1 != c2) {
      switch (mode) {
        case WS_ALL:
          while (c1 != '\n' && t.space[c1]) c1 = *t1++;
          while (c2 != '\n' && t.space[c2]) c2 = *t2++;
          break;
        case WS_CHANGE:
          for (;;) {
            // A run of white space reads as one space, or as the newline
            // when it ends the line.
            if (c1 != '\n' && t.space[c1]) {
              while (*t1 != '\n' && t.space[*t1]) t1++;
              c1 = *t1 == '\n' ? *t1++ : ' ';
            }
            if (c2 != '\n' && t.space[c2]) {
              while (*t2 != '\n' && t.space[*t2]) t2++;
              c2 = *t2 == '\n' ? *t2++ : ' ';
            }
            if (c1 == c2) break;
            // A run the plain walk had partly matched lines up with a
            // single space on the other side: back up into it.
            if (c2 == ' ' && c1 != '\n' && t1 - start1 > 1 && t.space[t1[-2]]) {
              t1--;
            } else if (c1 == ' ' && c2 != '\n' && t2 - start2 > 1 && t.space[t2[-2]]) {
              t2--;
            } else {
              break;
            }
            c1 = *t1++;
            c2 = *t2++;
            if (c1 == c2) break;
          }
          break;
        case WS_TRAILING:
        case WS_TAB_EXPANSION_AND_TRAILING:
          if (t.space[c1] && t.space[c2] && (c1 == '\n' || blank_rest(t1, rest1, t)) &&
              (c2 == '\n' || blank_rest(t2, rest2, t)))
            return false;
          if (mode == WS_TRAILING) break;
          [[fallthrough]];
        case WS_TAB_EXPANSION:
          if ((c1 == ' ' && c2 == '\t') || (c1 == '\t' && c2 == ' ')) {
            uint64_t column1 = tab_run(c1, t1, column, tabsize);
            uint64_t column2 = tab_run(c2, t2, column, tabsize);
            if (column1 != column2) return true;
            column = column1;
          }
          break;
        case WS_EXACT:
          break;
      }
      if (c1 != c2 && (!options->ignore_case || t.lower[c1] != t.lower[c2])) return true;
    }
    if (c1 == '\n') return false;
    column = c1 == '\t' ? next_tab_stop(column, tabsize) : column + 1;
  }
}
