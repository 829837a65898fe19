// Stub: to be written.
#include "src/diff/exclude.h"

#include <cstdlib>

// An exclusion list with no patterns; every call that would add or parse one aborts the process.
exclude *new_exclude(void) { return nullptr; }
void add_exclude(exclude *, char const *, int) { abort(); }
int add_exclude_file(void (*)(exclude *, char const *, int), exclude *, char const *, int, char) { abort(); }
// Never reads the list, so the null from new_exclude is accepted.
bool excluded_file_name(exclude const *, char const *) { return false; }
bool fnmatch_pattern_has_wildcards(char const *, int) { abort(); }
void unescape_pattern(char *) { abort(); }
