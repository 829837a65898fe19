// Opening an input file so that the open itself can never wait.
#pragma once

#include <sys/stat.h>

// Opens NAME read-only with EXTRA_FLAGS added, without waiting for a writer
// when NAME is (or has just become) a FIFO and without taking a terminal as
// controlling terminal; the descriptor is blocking again when this returns.
// Fills *ST from the descriptor actually opened, so that callers decide by
// the file they hold, not by an earlier status of the name, which may since
// have been replaced. Returns the descriptor, or -1 with errno set (and
// nothing left open).
int open_input(char const *name, int extra_flags, struct stat *st);
