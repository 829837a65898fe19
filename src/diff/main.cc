// diff: compare files line by line, or directory trees entry by entry.
#include "lib/error.h"
#include "lib/startup.h"
#include "src/diff/diff.h"
#include "src/diff/output/messages.h"
#include "src/diff/cli/options.h"
#include "src/diff/formats/formats.h"
#include "src/diff/tree/pairing.h"

int main(int argc, char **argv) {
  program_startup(argv[0], nullptr);
  int first_operand = parse_options(argc, argv);
  derive_settings(argc, argv, first_operand);
  int status = compare_operands(argc, argv, first_operand);
  print_statistics();
  print_message_queue();
  check_stdout();
  return status;
}
