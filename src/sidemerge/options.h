// sidemerge's command line: its own options go into settings, the others
// become arguments of the diff command, in command-line order.
#pragma once

#include <cstddef>

// The diff command being built; element 0 is the program (--diff-program,
// default "diff"), and a null element ends it once complete.
struct arg_vector {
  char const **items;
  size_t count;
  size_t capacity;
};
extern arg_vector diffargv;

// Appends ARG (null ends the vector); the vector grows from 16 slots by
// doubling.
void diffarg(char const *arg);

// Reads the options into settings and diffargv; returns the index of the
// first operand. Unknown options are usage errors.
int parse_options(int argc, char **argv);
