// Stub: to be written.
#include "src/diff/diff.h"

#include <cstdlib>

// Each function ends the process through abort(), so main gets no further than its call to
// parse_options.
int parse_options(int argc, char **argv) { abort(); }
void derive_settings(int argc, char **argv, int first_operand) { abort(); }
int compare_operands(int argc, char **argv, int first_operand) { abort(); }
void set_mtime_to_now(struct stat *st) { abort(); }
char *option_list(char **words, int count) { abort(); }
