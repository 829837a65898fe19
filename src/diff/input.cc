// Stub: to be written.
#include "src/diff/diff.h"

#include <cstdlib>

void file_block_read(input_file *file, size_t size) { abort(); }
// abort() does not return, so control never reaches the end without a bool result.
bool sip(input_file *file, bool skip_test) { abort(); }
void slurp(input_file *file) { abort(); }
bool read_files(input_file sides[2], bool pretend_binary) { abort(); }
