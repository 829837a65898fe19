// bytecheck's fatal routines: a translated message, or a name with the
// system's error text, and exit status 2.
#include "lib/error.h"
#include "src/bytecheck/bytecheck.h"

void fatal(char const *msgid) {
  error(EXIT_TROUBLE, 0, "%s", _(msgid));
  abort();
}

void pfatal_with_name(char const *name) {
  error(EXIT_TROUBLE, errno, "%s", name);
  abort();
}
