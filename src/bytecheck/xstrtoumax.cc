// The parser of byte counts: a number in C notation (decimal, 0 octal, 0x
// hexadecimal) with an optional multiplier such as K (1024), kB (1000), MiB.
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "src/bytecheck/bytecheck.h"

// Multiplies *X by BASE to the POWER, saturating at UINTMAX_MAX.
static int scale(uintmax_t *x, int base, int power) {
  int result = PARSE_OK;
  for (int i = 0; i < power; i++) {
    if (__builtin_mul_overflow(*x, static_cast<uintmax_t>(base), x)) {
      *x = UINTMAX_MAX;
      result = PARSE_OVERFLOW;
    }
  }
  return result;
}

int xstrtoumax(char const *text, char const **end, int base, uintmax_t *value,
               char const *suffixes) {
  char const *p = text;
  while (isspace(static_cast<unsigned char>(*p))) p++;
  // The platform conversion would silently negate a "-".
  if (*p == '-') return PARSE_INVALID;

  char *stop;
  errno = 0;
  uintmax_t n = strtoumax(p, &stop, base);
  int result = PARSE_OK;
  char const *q = stop;
  if (q == p) {
    // A lone suffix letter stands for one of its unit, but only as the
    // text's very first character: " K" is not a count.
    if (p == text && suffixes && *p && strchr(suffixes, *p))
      n = 1;
    else
      return PARSE_INVALID;
  } else if (errno == ERANGE) {
    n = UINTMAX_MAX;
    result = PARSE_OVERFLOW;
  } else if (errno != 0) {
    return PARSE_INVALID;
  }

  if (*q != '\0' && suffixes) {
    static char const letters[] = "kKMGTPEZY";
    char const *letter = strchr(letters, *q);
    if (!letter || !strchr(suffixes, *q)) {
      *value = n;
      if (end) *end = q;
      return result | PARSE_BAD_SUFFIX;
    }
    int multiplier_base = 1024;
    int suffix_length = 1;
    if (strchr(suffixes, '0')) {
      if (q[1] == 'B' || q[1] == 'D') {
        multiplier_base = 1000;
        suffix_length = 2;
      } else if (q[1] == 'i' && q[2] == 'B') {
        suffix_length = 3;
      }
    }
    // k and K are the first power, M the second, and so on.
    int power = letter == letters ? 1 : static_cast<int>(letter - letters);
    result |= scale(&n, multiplier_base, power);
    q += suffix_length;
    if (*q != '\0') result |= PARSE_BAD_SUFFIX;
  } else if (*q != '\0') {
    result |= PARSE_BAD_SUFFIX;
  }
  *value = n;
  if (end) *end = q;
  return result;
}
