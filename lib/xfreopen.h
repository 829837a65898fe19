// Reopening a standard stream on a named file, keeping its descriptor.
#pragma once

#include <cstdio>

// Reopens STREAM on NAME (null: STREAM's own file) with MODE, so that it
// keeps its descriptor number even when lower standard descriptors are
// closed. On failure ends the program with exit_failure and
// "failed to reopen NAME with mode MODE", both quoted.
FILE *xfreopen(char const *name, char const *mode, FILE *stream);
