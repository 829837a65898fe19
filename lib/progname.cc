// The program name used in every diagnostic.
#include "lib/progname.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

char const *program_name;

void set_program_name(char const *argv0) {
  if (argv0 == nullptr) {
    fputs("A NULL argv[0] was passed through an exec system call.\n", stderr);
    abort();
  }
  char const *slash = strrchr(argv0, '/');
  char const *base = slash ? slash + 1 : argv0;
  // A libtool wrapper runs the real program as DIR/.libs/lt-NAME.
  if (base - argv0 >= 7 && strncmp(base - 7, "/.libs/", 7) == 0) {
    argv0 = base;
    if (strncmp(base, "lt-", 3) == 0) argv0 = base + 3;
  }
  program_name = argv0;
}
