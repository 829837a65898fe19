// --version and the common parts of --help.
#pragma once

#include <cstdio>

// Prints the version text: "COMMAND (PACKAGE) VERSION", the copyright and
// licence lines, and the author line for the null-terminated AUTHORS.
void version_etc(FILE *stream, char const *command, char const *package, char const *version,
                 char const *const *authors);

// Prints the tail of every --help text: report address and home pages.
void emit_bug_reporting_address(void);

// Prints the lines of a help table: each entry translated; an empty entry
// gives an empty line; every newline-terminated line is indented by two
// spaces; the last line is indented only when it starts with ' ' or '-'.
void print_help_table(char const *const *entries);
