// bytecheck: compare two files byte by byte.
#include "lib/error.h"
#include "lib/startup.h"

int main(int, char **argv) {
  program_startup(argv[0], nullptr);
  // To be written.
  return EXIT_TROUBLE;
}
