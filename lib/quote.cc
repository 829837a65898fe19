// Quoting for messages (locale style) and shell words.
#include "lib/quote.h"

#include <cstring>

#include "lib/system.h"
#include "lib/xalloc.h"

// TODO(lib): locale-style quoting with translated marks and escapes.
char const *quote_n(int, char const *text) { return text; }
char const *quote(char const *text) { return quote_n(0, text); }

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
