// Standard output across pairs (stdout.cc), below the output channel of a
// pair and the notices, which both write there.
#pragma once

// Gives standard output a large buffer when it is not a terminal; called
// before the first notice or pair is printed. Safe to call again.
void prepare_stdout(void);
// Standard output now ends inside a line; whatever comes next there starts
// with the newline that ends it (close_open_line).
void mark_stdout_line_open(void);
void close_open_line(void);
