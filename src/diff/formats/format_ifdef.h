// Internal to the if-then-else printer (format_ifdef*.cc): the groups of
// lines a template is interpreted against, and the two template interpreters.
#pragma once

#include <cstdio>

#include "src/diff/diff.h"

// One side of a group: lines [from, upto) of FILE; from == upto when empty.
struct line_group {
  input_file const *file;
  lin from;
  lin upto;
};

// Interprets group template FORMAT for GROUPS (old, new) up to END or the
// end of the text, writing to OUT; with OUT null it only scans. Returns
// where it stopped: at END or at the terminating NUL. REQUIRES: OUT is
// null or outfile.
char const *format_group(FILE *out, char const *format, char end, line_group const groups[2]);

// The value of group letter LETTER (e f l m n for the old group, upper case
// for the new one), or -1 for any other character.
lin groups_letter_value(line_group const groups[2], char letter);

// Prints every line of GROUP through line template FORMAT to OUT (nothing
// when OUT is null). REQUIRES: OUT is null or outfile, where expanded lines
// go.
void print_ifdef_lines(FILE *out, char const *format, line_group const *group);

// Interprets the numeric or character directive whose '%' is at SPEC: with
// GROUPS for a group template, else for line N of FILE in a line template.
// Returns the position after it, or null when it is malformed (nothing has
// been written then).
char const *do_printf_spec(FILE *out, char const *spec, input_file const *file, lin n,
                           line_group const *groups);

// Reads a character literal starting after its opening quote into *VALUE;
// returns the position after the closing quote, or null when malformed.
char const *scan_char_literal(char const *lit, char *value);
