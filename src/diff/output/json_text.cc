// The pieces of diff's JSON Lines: strings escaped, bytes that are not
// UTF-8 in base64, and the members that name the two sides of a pair.
#include "src/diff/output/json_text.h"

#include <cstring>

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

}  // namespace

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

static void put_side(FILE *out, char const *key, char const *name) {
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
