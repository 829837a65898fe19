// Standard output across pairs (stdout.cc), below the output channel of a
// pair and the notices, which both write there.
#pragma once

#include <cstdio>

#include "src/diff/output/ordered_log.h"

// Gives standard output a large buffer when it is not a terminal; called
// before the first notice or pair is printed. Safe to call again.
void prepare_stdout(void);
// Standard output now ends inside a line; whatever comes next there starts
// with the newline that ends it (close_open_line).
void mark_stdout_line_open(void);
void close_open_line(void);
// fflush(stdout), or, where output is held, a flush at this point of it
// (whose failure then ends the run as pfatal_with_name would).
int flush_stdout(void);
// Whether OUT is standard output and its error indicator is set; where
// output is held, the test is made at this point of it when it is written,
// and ends the run with "write failed".
bool stdout_write_failed(FILE *out);
