// Stub: to be written.
#include "src/diff/diff.h"

#include <cstdlib>

int diff_dirs(file_pair const *pair, pair_handler handler) { abort(); }
char *find_dir_file_pathname(char const *dir, char const *name) { abort(); }
