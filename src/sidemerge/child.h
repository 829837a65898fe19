// diff and the editor as child processes.
#pragma once

#include <sys/types.h>

#include <cstdio>

// Replaces the program by the finished diffargv (non-interactive mode).
[[noreturn]] void exec_diff(void);
// Starts diffargv with its standard output on a pipe; returns the reading
// end as a stream and sets diffpid. The COUNT descriptors of INHERITED stay
// open in diff, which reads them by their /dev/fd names.
FILE *start_diff(int const *inherited, int count);
// Stops the diff that writes STREAM, closes STREAM, and starts diffargv
// again with the rows of unchanged runs; returns the new stream.
FILE *restart_diff_with_rows(FILE *stream);
// Waits for PID, retrying interrupted waits; returns the wait status.
int wait_child(pid_t pid);
// Accepts a normal exit with a code up to MAX_OK; otherwise reports why
// PROGRAM failed and ends through exiterr.
void check_child_status(int errnum, int wstatus, int max_ok, char const *program);
// Runs the editor on the temporary file and waits for it; any failure ends
// the program.
void run_editor(void);
