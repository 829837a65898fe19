// Stub: to be written.
#include "src/diff/diff.h"

#include <cstdlib>

void print_sidemerge_script(change_record *script) { abort(); }
