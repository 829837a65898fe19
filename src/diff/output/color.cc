// Colour in diff's output: the choice of --color (or LINEWRIGHT_COLOR), the
// palette of LINEWRIGHT_COLORS (colon-separated PART=COLORS entries, as in
// "rm=1;31:ad=green" or "hd=bold;blue") and the escape sequences built
// from it.
#include "src/diff/output/color.h"

#include <unistd.h>

#include "lib/error.h"
#include "lib/xalloc.h"
#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"

// In color_when_value order.
static char const *const when_names[] = {"never", "always", "auto"};

// In color_role order: the palette names and their default attributes.
static char const *const role_names[COLOR_ROLES] = {"hd", "hk", "fn", "rm", "ad", "re", "ae",
                                                    "om", "nm", "oa", "na", "od", "nd", "ws"};
static char const *const default_open[COLOR_ROLES] = {
    "\33[1m",    "\33[36m",   "\33[36m",   "\33[31m",   "\33[32m", "\33[7;31m", "\33[7;32m",
    "\33[1;35m", "\33[1;36m", "\33[1;34m", "\33[1;33m", "\33[2m",  "\33[2m",    "\33[41m"};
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

// The words a palette value may use besides numbers, and the Select
// Graphic Rendition parameter each stands for. A colour name takes
// "bright-" (the light variant) and "on-" (the background) in front.
struct color_word {
  char const *name;
  int parameter;
};
static color_word const attribute_words[] = {
    {"bold", 1},  {"dim", 2},     {"italic", 3}, {"underline", 4},
    {"blink", 5}, {"reverse", 7}, {"strike", 9},
};
static char const *const color_names[] = {"black", "red",     "green", "yellow",
                                          "blue",  "magenta", "cyan",  "white"};

static bool word_is(char const *text, size_t length, char const *word) {
  return strlen(word) == length && memcmp(text, word, length) == 0;
}

static bool skip_prefix(char const **text, size_t *length, char const *prefix) {
  size_t n = strlen(prefix);
  if (*length <= n || memcmp(*text, prefix, n) != 0) return false;
  *text += n;
  *length -= n;
  return true;
}

// The SGR parameter the word TEXT (LENGTH bytes) names, or -1.
static int word_parameter(char const *text, size_t length) {
  for (color_word const &word : attribute_words)
    if (word_is(text, length, word.name)) return word.parameter;
  int base = 30;
  if (skip_prefix(&text, &length, "on-")) base += 10;
  if (skip_prefix(&text, &length, "bright-")) base += 60;
  for (int i = 0; i < 8; i++)
    if (word_is(text, length, color_names[i])) return base + i;
  return -1;
}

// The SGR parameters of a palette value: semicolon-separated numbers and
// words, the words replaced by their numbers (never longer than the word),
// written to OUT, which has room for the value and a NUL. Anything else could end the
// sequence early and leave the terminal in a state no reset undoes, so it
// makes the value unusable: returns false.
static bool sgr_parameters(char const *text, char const *limit, char *out) {
  for (char const *part = text;;) {
    char const *end = static_cast<char const *>(memchr(part, ';', limit - part));
    if (!end) end = limit;
    bool digits = true;
    for (char const *p = part; p < end; p++) digits = digits && *p >= '0' && *p <= '9';
    if (digits) {
      memcpy(out, part, end - part);
      out += end - part;
    } else {
      int parameter = word_parameter(part, end - part);
      if (parameter < 0) return false;
      out += sprintf(out, "%d", parameter);
    }
    if (end == limit) break;
    *out++ = ';';
    part = end + 1;
  }
  *out = '\0';
  return true;
}

static int role_named(char const *name, size_t length) {
  for (int role = 0; role < COLOR_ROLES; role++)
    if (strlen(role_names[role]) == length && memcmp(role_names[role], name, length) == 0)
      return role;
  return -1;
}

// Applies the palette SPEC over the defaults, entry by entry. An entry with
// an unknown part or colour is left out with a warning naming it; the
// others still apply, so that one typo costs only its own colour.
static void read_palette(char const *spec) {
  // The sequences built here; a later entry for the same part replaces
  // (and frees) an earlier one.
  static char *built[COLOR_ROLES];
  for (char const *entry = spec;;) {
    char const *end = strchrnul(entry, ':');
    // Empty entries, as after a trailing colon, say nothing.
    if (end != entry) {
      char const *equals = static_cast<char const *>(memchr(entry, '=', end - entry));
      int role = equals ? role_named(entry, equals - entry) : -1;
      size_t length = equals ? end - equals - 1 : 0;
      // The sequence: ESC, '[', the parameters, 'm' and a NUL.
      char *open = static_cast<char *>(xmalloc(length + 4));
      memcpy(open, "\33[", 2);
      if (role < 0 || !sgr_parameters(equals + 1, end, open + 2)) {
        free(open);
        error(0, 0, _("ignoring unknown LINEWRIGHT_COLORS entry '%.*s'"),
              static_cast<int>(end - entry), entry);
      } else {
        free(built[role]);
        built[role] = nullptr;
        if (length == 0) {
          free(open);
          color_open[role] = color_close[role] = "";
        } else {
          strcat(open, "m");
          color_open[role] = built[role] = open;
          color_close[role] = reset;
        }
      }
    }
    if (!*end) break;
    entry = end + 1;
  }
}

// The default of --color, from LINEWRIGHT_COLOR; unset or empty is never.
static color_when_value color_when_from_environment(void) {
  char const *value = getenv("LINEWRIGHT_COLOR");
  if (!value || !*value) return COLOR_NEVER;
  for (size_t i = 0; i < sizeof when_names / sizeof *when_names; i++)
    if (strcmp(value, when_names[i]) == 0) return static_cast<color_when_value>(i);
  error(0, 0, _("ignoring LINEWRIGHT_COLOR: invalid value '%s'"), value);
  return COLOR_NEVER;
}

static bool no_color_requested(void) {
  char const *no_color = getenv("NO_COLOR");
  return no_color && *no_color;
}

void derive_colors(void) {
  // --color-words colours whatever the default says.
  if (!settings.color_given && settings.word_diff != WORD_DIFF_COLOR)
    settings.color_when = color_when_from_environment();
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
