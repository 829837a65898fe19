// Stub: to be written.
#include "src/diff/diff.h"

#include <cstdlib>

// Calls to these four functions end in abort, which never returns, so no return statement is
// needed.
int compare_files(file_pair const *parent, char const *name0, char const *name1) { abort(); }
char *file_name_concat(char const *dir, char const *name) { abort(); }
char const *file_type(struct stat const *st) { abort(); }
char *xreadlink(char const *name) { abort(); }
