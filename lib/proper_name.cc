// Spelling a name given in UTF-8 in the locale's own character set, with
// a plain ASCII spelling to fall back on.
#include "lib/proper_name.h"

#include <iconv.h>
#include <langinfo.h>
#include <strings.h>

#include "lib/system.h"
#include "lib/xalloc.h"

char const *proper_name_utf8(char const *name_ascii, char const *name_utf8) {
  char const *codeset = nl_langinfo(CODESET);
  if (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0) return name_utf8;

  iconv_t cd = iconv_open(codeset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return name_ascii;
  size_t in_left = strlen(name_utf8);
  // No character set needs more than four bytes per UTF-8 byte, and the
  // shift sequence that ends a stateful one fits in the slack.
  size_t out_size = 4 * in_left + 16;
  char *result = static_cast<char *>(xmalloc(out_size));
  char *in = const_cast<char *>(name_utf8);
  char *out = result;
  size_t out_left = out_size - 1;
  bool ok = iconv(cd, &in, &in_left, &out, &out_left) != static_cast<size_t>(-1) &&
            iconv(cd, nullptr, nullptr, &out, &out_left) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (!ok) {
    free(result);
    return name_ascii;
  }
  *out = '\0';
  return result;
}
