// File-name exclusion sets: exact names (hashed) and wildcard patterns,
// kept in segments, newest first.
#pragma once

#include <fnmatch.h>

// Above all of fnmatch's flags; the whole bit set is handed to fnmatch,
// which ignores it.
#define PAT_WILDCARDS (1 << 28)

struct exclude;

exclude *new_exclude(void);
void add_exclude(exclude *set, char const *pattern, int options);
// Reads FILE_NAME ("-" is standard input), splitting at LINE_END, and calls
// ADD for each pattern. Returns 0, or -1 with errno set.
int add_exclude_file(void (*add)(exclude *, char const *, int), exclude *set,
                     char const *file_name, int options, char line_end);
bool excluded_file_name(exclude const *set, char const *name);
bool fnmatch_pattern_has_wildcards(char const *pattern, int options);
void unescape_pattern(char *text);
