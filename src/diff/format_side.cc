// Side-by-side output and the merge-assist stream. Not built yet: the run
// ends with a plain message instead of printing anything.
#include "src/diff/diff.h"
#include "src/diff/formats.h"
#include "src/diff/messages.h"

void print_sidemerge_script(input_file const[2], change_record *) {
  fatal("side-by-side output is not available yet");
}
