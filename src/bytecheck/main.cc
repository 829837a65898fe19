// bytecheck: compare two files byte by byte. The entry point reads the
// options and operands, opens the inputs, runs the comparison and closes.
#include "lib/error.h"
#include "lib/startup.h"
#include "src/bytecheck/bytecheck.h"

int main(int argc, char **argv) {
  program_startup(argv[0], nullptr);

  parse_options(argc, argv);

  bytecheck_inputs inputs;
  open_inputs(&inputs);
  int status = bytecheck(&inputs);
  close_inputs(&inputs);
  if (status != EXIT_SAME &&
      (inputs.mode == MODE_FIRST_DIFFERENCE || inputs.mode == MODE_EVERY_DIFFERENCE))
    check_stdout();
  return status;
}
