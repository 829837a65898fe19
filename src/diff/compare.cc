// Stub: to be written.
#include "src/diff/diff.h"

#include <cstdlib>

int diff_2_files(file_pair *pair) { abort(); }
int briefly_report(int changes, input_file const sides[2]) { abort(); }
input_file files[2];
