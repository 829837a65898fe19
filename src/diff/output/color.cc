// Colour in diff's output: the choice of --color, the palette of
// LINEWRIGHT_COLORS (colon-separated NAME=SGR pairs, as in "rm=1;31:ad=32")
// and the escape sequences built from it.
#include "src/diff/output/color.h"

#include <unistd.h>

#include "lib/error.h"
#include "lib/xalloc.h"
#include "src/diff/diff.h"

// In color_when_value order.
static char const *const when_names[] = {"never", "always", "auto"};

// In color_role order: the palette names and their default attributes.
static char const *const role_names[COLOR_ROLES] = {"hd", "hk", "fn", "rm", "ad"};
static char const *const default_open[COLOR_ROLES] = {"\33[1m", "\33[36m", "\33[36m", "\33[31m",
                                                      "\33[32m"};
static char const reset[] = "\33[m";

char const *color_open[COLOR_ROLES];
char const *color_close[COLOR_ROLES];

color_when_value read_color_when(char const *arg) {
  if (!arg) return COLOR_AUTO;
  for (size_t i = 0; i < sizeof when_names / sizeof *when_names; i++)
    if (strcmp(arg, when_names[i]) == 0) return static_cast<color_when_value>(i);
  error(0, 0, _("invalid argument '%s' for '%s'"), arg, "--color");
  fprintf(stderr, "%s\n", _("Valid arguments are:"));
  for (char const *name : when_names) fprintf(stderr, "  - '%s'\n", name);
  try_help(nullptr, nullptr);
}

// Select Graphic Rendition parameters: numbers separated by semicolons.
// Anything else could end the sequence early and leave the terminal in a
// state no reset undoes. An empty value leaves its role uncoloured.
static bool is_sgr(char const *text, char const *limit) {
  for (char const *p = text; p < limit; p++)
    if (!((*p >= '0' && *p <= '9') || *p == ';')) return false;
  return true;
}

static int role_named(char const *name, size_t length) {
  for (int role = 0; role < COLOR_ROLES; role++)
    if (strlen(role_names[role]) == length && memcmp(role_names[role], name, length) == 0)
      return role;
  return -1;
}

// Applies the palette SPEC over the defaults. A palette with any malformed
// entry is ignored as a whole, so that a typo never leaves half a theme.
static void read_palette(char const *spec) {
  char const *given[COLOR_ROLES] = {};
  size_t given_length[COLOR_ROLES] = {};
  for (char const *entry = spec;;) {
    char const *end = strchrnul(entry, ':');
    // Empty entries, as after a trailing colon, say nothing.
    if (end != entry) {
      char const *equals = static_cast<char const *>(memchr(entry, '=', end - entry));
      int role = equals ? role_named(entry, equals - entry) : -1;
      if (role < 0 || !is_sgr(equals + 1, end)) {
        error(0, 0,
              _("ignoring LINEWRIGHT_COLORS: malformed entry '%.*s'; using the default colors"),
              static_cast<int>(end - entry), entry);
        return;
      }
      given[role] = equals + 1;
      given_length[role] = end - equals - 1;
    }
    if (!*end) break;
    entry = end + 1;
  }
  for (int role = 0; role < COLOR_ROLES; role++) {
    if (!given[role]) continue;
    if (given_length[role] == 0) {
      color_open[role] = color_close[role] = "";
      continue;
    }
    char *open = static_cast<char *>(xmalloc(given_length[role] + 4));
    sprintf(open, "\33[%.*sm", static_cast<int>(given_length[role]), given[role]);
    color_open[role] = open;
  }
}

static bool no_color_requested(void) {
  char const *no_color = getenv("NO_COLOR");
  return no_color && *no_color;
}

void derive_colors(void) {
  bool wanted =
      settings.color_when == COLOR_ALWAYS ||
      (settings.color_when == COLOR_AUTO && isatty(STDOUT_FILENO) && !no_color_requested());
  // Scripts, patches and sidemerge's stream are read by programs, which
  // escape sequences would only confuse.
  bool styled =
      !settings.sidemerge_merge_assist &&
      (settings.output_style == STYLE_NORMAL || settings.output_style == STYLE_CONTEXT ||
       settings.output_style == STYLE_UNIFIED || settings.output_style == STYLE_SIDE_BY_SIDE);
  settings.color_output = wanted && styled;
  if (!settings.color_output) return;

  for (int role = 0; role < COLOR_ROLES; role++) {
    color_open[role] = default_open[role];
    color_close[role] = reset;
  }
  char const *spec = getenv("LINEWRIGHT_COLORS");
  if (spec && *spec) read_palette(spec);
}

void put_text_in_color(FILE *out, color_role role, char const *text) {
  if (settings.color_output)
    for (char const *newline; (newline = strchr(text, '\n')); text = newline + 1) {
      fwrite_unlocked(text, 1, static_cast<size_t>(newline - text), out);
      fputs_unlocked(color_close[role], out);
      putc_unlocked('\n', out);
      fputs_unlocked(color_open[role], out);
    }
  fputs_unlocked(text, out);
}
