// Colour in diff's output: when to colour (--color), the palette read from
// LINEWRIGHT_COLORS, and the hooks the printers call around file headers,
// hunk ranges, function text and changed lines.
#pragma once

#include <cstdio>

#include "src/diff/cli/settings.h"
#include "src/diff/output/color_role.h"

// The argument of --color: null (the option alone) means auto. Any other
// text than "never", "always" or "auto" is a usage error.
color_when_value read_color_when(char const *arg);

// Settles settings.color_output from --color, the style, standard output
// and NO_COLOR, and when colours are on reads the palette.
void derive_colors(void);

// The escape sequences that open and close each role's colour; both are
// empty for a role the palette leaves uncoloured.
extern char const *color_open[COLOR_ROLES];
extern char const *color_close[COLOR_ROLES];

// Hooks of the printers; they write nothing while colours are off, so a
// run without colour pays one test of a setting.
inline void start_color(FILE *out, color_role role) {
  if (settings.color_output) fputs_unlocked(color_open[role], out);
}
inline void end_color(FILE *out, color_role role) {
  if (settings.color_output) fputs_unlocked(color_close[role], out);
}

// Writes TEXT inside ROLE's colour, which the caller has opened. A newline
// in TEXT (a label can hold one) closes the colour before it and opens it
// again after, so that no colour runs on past a line end.
void put_text_in_color(FILE *out, color_role role, char const *text);
