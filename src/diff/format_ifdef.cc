// The if-then-else output (group and line formats). Not built yet: the run
// ends with a plain message instead of printing anything.
#include "src/diff/diff.h"
#include "src/diff/formats.h"
#include "src/diff/messages.h"

void print_ifdef_script(input_file const[2], change_record *) {
  fatal("if-then-else output (-D, line and group formats) is not available yet");
}
