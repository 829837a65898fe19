// Quoting of texts: the locale style for file names in messages (marks
// from the catalogue or the locale's character set, C-like escapes) and the
// shell style for echoing command-line words.
#include "lib/quote.h"

#include <langinfo.h>
#include <strings.h>

#include <cctype>
#include <cwchar>
#include <cwctype>

#include "lib/system.h"
#include "lib/xalloc.h"

namespace {

// A growing text; the buffer is kept across uses of a slot.
struct text_buffer {
  char *data = nullptr;
  size_t size = 0;    // allocated bytes
  size_t length = 0;  // bytes in use, excluding the terminating NUL
};

void put_bytes(text_buffer *b, char const *bytes, size_t n) {
  // One spare byte for the NUL that ends the finished text.
  while (b->size - b->length < n + 1) {
    if (b->size == 0) b->size = 64;
    b->data = static_cast<char *>(x2realloc(b->data, &b->size));
  }
  memcpy(b->data + b->length, bytes, n);
  b->length += n;
}

void put_char(text_buffer *b, char c) { put_bytes(b, &c, 1); }

void put_octal(text_buffer *b, unsigned char c) {
  char octal[4] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                   static_cast<char>('0' + (c & 7))};
  put_bytes(b, octal, 4);
}

// The letter of the escape for C, or 0 when C is copied or octal.
char escape_letter(unsigned char c) {
  switch (c) {
    case '\\':
      return '\\';
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    case '\v':
      return 'v';
    default:
      return 0;
  }
}

// The quotation mark for MSGID ("`" opening, "'" closing): the catalogue's
// translation, else the marks of the locale's character set.
char const *quotation_mark(char const *msgid) {
  char const *translation = gettext(msgid);
  if (translation != msgid) return translation;
  bool opening = msgid[0] == '`';
  char const *codeset = nl_langinfo(CODESET);
  if (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0)
    return opening ? "\xe2\x80\x98" : "\xe2\x80\x99";
  if (strcasecmp(codeset, "GB18030") == 0) return opening ? "\xa1\xae" : "\xa1\xaf";
  return "'";
}

void quote_locale_style(text_buffer *b, char const *text) {
  // Marked so that the extraction puts both marks in the catalogue.
  char const *open = quotation_mark(N_("`"));
  char const *close = quotation_mark(N_("'"));
  size_t close_length = strlen(close);
  size_t length = strlen(text);
  bool multibyte = MB_CUR_MAX > 1;
  mbstate_t state{};

  put_bytes(b, open, strlen(open));
  size_t i = 0;
  while (i < length) {
    // Checked only at character boundaries, so a mark never matches the
    // tail of one character and the head of the next.
    if (close_length && strncmp(text + i, close, close_length) == 0) {
      put_char(b, '\\');
      put_bytes(b, close, close_length);
      i += close_length;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t char_length = 1;
    bool printable;
    if (!multibyte) {
      printable = isprint(c);
    } else {
      wchar_t wc;
      size_t r = mbrtowc(&wc, text + i, length - i, &state);
      if (r == static_cast<size_t>(-1) || r == static_cast<size_t>(-2)) {
        // An invalid or truncated sequence: show this byte in octal and
        // resynchronise at the next one.
        state = mbstate_t{};
        printable = false;
      } else {
        char_length = r;
        printable = iswprint(wc);
      }
    }
    char letter = char_length == 1 ? escape_letter(c) : 0;
    if (letter) {
      put_char(b, '\\');
      put_char(b, letter);
    } else if (printable) {
      put_bytes(b, text + i, char_length);
    } else {
      for (size_t k = 0; k < char_length; k++)
        put_octal(b, static_cast<unsigned char>(text[i + k]));
    }
    i += char_length;
  }
  put_bytes(b, close, close_length);
  b->data[b->length] = '\0';
}

text_buffer *slots;
int slot_count;

}  // namespace

char const *quote_n(int n, char const *text) {
  if (n < 0) abort();
  if (n >= slot_count) {
    slots = static_cast<text_buffer *>(xnrealloc(slots, n + 1, sizeof *slots));
    for (int i = slot_count; i <= n; i++) slots[i] = text_buffer{};
    slot_count = n + 1;
  }
  text_buffer *b = &slots[n];
  b->length = 0;
  quote_locale_style(b, text);
  return b->data;
}

char const *quote(char const *text) { return quote_n(0, text); }

// A word is written bare unless the shell would read it differently.
static bool needs_shell_quoting(char const *text) {
  if (!*text) return true;
  if (text[0] == '#' || text[0] == '~') return true;
  if ((text[0] == '{' || text[0] == '}') && !text[1]) return true;
  return strpbrk(text, " \"!$&()*;<=>?[\\^|`\n\r\t'") != nullptr;
}

size_t shell_quote_buf(char *buf, size_t size, char const *text) {
  size_t len = 0;
  auto put = [&](char c) {
    if (len + 1 < size) buf[len] = c;
    len++;
  };
  if (!needs_shell_quoting(text)) {
    for (char const *p = text; *p; p++) put(*p);
  } else {
    // Inside apostrophes nothing is special but the apostrophe itself,
    // which is closed, escaped and reopened: '\''.
    put('\'');
    for (char const *p = text; *p; p++) {
      if (*p == '\'') {
        put('\'');
        put('\\');
        put('\'');
        put('\'');
      } else {
        put(*p);
      }
    }
    put('\'');
  }
  if (size) buf[len < size ? len : size - 1] = '\0';
  return len;
}

char *shell_quote(char const *text) {
  size_t n = shell_quote_buf(nullptr, 0, text);
  char *result = static_cast<char *>(xmalloc(n + 1));
  shell_quote_buf(result, n + 1, text);
  return result;
}
