// Stub: to be written.
#include "src/diff/diff.h"

#include <cstdlib>

void read_lines(input_file sides[2]) { abort(); }
void prepare_text(input_file *file) { abort(); }
void find_identical_ends(input_file sides[2]) { abort(); }
lin guess_lines(lin lines, size_t bytes, size_t size) { abort(); }
bool lines_differ(char const *a, char const *b) { abort(); }
