// Opening an input file so that the open itself can never wait.
#pragma once

#include <sys/stat.h>

// Opens NAME read-only with EXTRA_FLAGS added, without waiting for a writer
// when NAME is (or has just become) a FIFO and without taking a terminal as
// controlling terminal; the descriptor is blocking again when this returns,
// but for a regular file, whose reads the flag does not change (it is left
// set there, to spare a call).
// Fills *ST from the descriptor actually opened, so that callers decide by
// the file they hold, not by an earlier status of the name, which may since
// have been replaced. Returns the descriptor, or -1 with errno set (and
// nothing left open).
//
// A FIFO opened this way may have no writer yet, and reading it then says
// end of file at once: a caller that means to read a FIFO calls
// wait_for_fifo_writer first.
int open_input(char const *name, int extra_flags, struct stat *st);
// open_input for NAME relative to the directory open on DIR_DESC (or
// AT_FDCWD).
int open_input_at(int dir_desc, char const *name, int extra_flags, struct stat *st);

// Waits until the FIFO open for reading on FD has had a writer: until it
// holds data or its writer has come and gone. A blocking open of the FIFO
// would have waited as long. Returns 0, or -1 with errno set.
int wait_for_fifo_writer(int fd);
