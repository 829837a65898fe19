// Stub: to be written.
#include "src/diff/diff.h"

#include <cstdlib>

// Both context-format entry points abort before reading their arguments or writing output.
void print_context_script(change_record *script, bool unified) { abort(); }
void print_context_header(input_file const sides[2], char const *const names[2], bool unified) { abort(); }
