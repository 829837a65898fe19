// The notices of a --json run, each a JSON Lines object on standard
// output: pairs that are the same or differ without hunks, kinds that do
// not match, names on one side only, errors, and any other notice as text.
#include "src/diff/output/json_notices.h"

#include <cstring>

#include "lib/system.h"
#include "src/diff/output/json_text.h"
#include "src/diff/output/stdout.h"

// Picks the object's shape by comparing FORMAT, still untranslated, with known notices. message()
// passes null for ARG3 and ARG4, so only the branch for differing kinds and the guarded fallback
// read them.
void print_json_notice(char const *format, char const *arg1, char const *arg2, char const *arg3,
                       char const *arg4) {
  prepare_stdout();
  FILE *out = current_stdout();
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
  // The whole text must match, newline included: a notice reworded at its caller but not here
  // comes out with status "notice" and no "old" or "new" member.
  for (auto const &n : pair_notices) {
    if (strcmp(format, n.format) == 0) {
      // put_pair_start leaves the object open, hence the lone brace after it.
      put_pair_start(out, arg1, arg2, n.status);
      fputs_unlocked("}\n", out);
      return;
    }
  }
  // Written by hand because each side carries a kind beside its path, which put_pair_start has no
  // room for.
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
  // Text beyond 4095 bytes is cut. A cut inside a multibyte character leaves invalid UTF-8, which
  // put_text_member then writes as "message_base64".
  char text[4096];
  snprintf(text, sizeof text, _(format), arg1, arg2, arg3 ? arg3 : "", arg4 ? arg4 : "");
  put_text_member(out, "message", text, strlen(text));
  fputs_unlocked("}\n", out);
}

void print_json_only(int side, char const *directory, char const *name) {
  prepare_stdout();
  FILE *out = current_stdout();
  // Side 0, directory a and name f give {"status": "only", "side": "old", "directory": "a",
  // "name": "f"}.
  fprintf(out, "{\"status\": \"only\", \"side\": \"%s\", ", side == 0 ? "old" : "new");
  put_text_member(out, "directory", directory, strlen(directory));
  fputs_unlocked(", ", out);
  put_text_member(out, "name", name, strlen(name));
  fputs_unlocked("}\n", out);
}

// MESSAGE_TEXT is written untranslated; perror_with_name passes strerror's text and then calls
// error() as well.
void print_json_error(char const *name, char const *message_text) {
  prepare_stdout();
  FILE *out = current_stdout();
  fputs_unlocked("{\"status\": \"error\", ", out);
  put_text_member(out, "path", name, strlen(name));
  fputs_unlocked(", ", out);
  put_text_member(out, "message", message_text, strlen(message_text));
  fputs_unlocked("}\n", out);
}
