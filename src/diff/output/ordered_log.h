// Output held back while pairs are compared on worker threads
// (ordered_log.cc). Every thread writes into an entry of one log kept in the
// order of the walk; the main thread writes finished entries from the front
// into the real standard output and standard error, so that both streams
// get what one thread would have written, in the same order, with the same
// flushes and checks at the same points.
#pragma once

#include <cstddef>
#include <cstdio>

struct log_entry;

// This thread's stream for standard output while the log is active, else
// null. The pair code writes standard output through current_stdout().
// Local-exec, as for outfile (output.h).
extern thread_local FILE *held_stdout __attribute__((tls_model("local-exec")));
inline FILE *current_stdout(void) { return held_stdout ? held_stdout : stdout; }

// Main thread: the log begins, and with it the holding of the main
// thread's own output; BEFORE_WAIT is called whenever the main thread is
// about to wait for an entry (to send on work it has not sent yet).
// REQUIRES: standard output prepared.
void start_held_output(void (*before_wait)(void));
// Main thread: a new entry for work done on another thread, placed after
// everything held so far.
log_entry *add_held_entry(void);
// Main thread: writes the finished entries at the front of the log; with
// WAIT, first waits until the front one is finished.
void write_held_output(bool wait);
// Main thread: entries handed out and not yet written.
size_t held_entries_pending(void);
// Main thread: waits for and writes every entry, and ends the log.
void end_held_output(void);

// Worker: this thread's output goes into ENTRY.
void hold_output_in(log_entry *entry);
// Worker: ENTRY is complete; when it is written, STATUS is folded into
// *FOLD (the larger stays).
void finish_held_entry(int status, int *fold);

// Held events, on the thread that holds its output:
// standard output is flushed here (fflush, and ending the run as a failed
// flush does);
void hold_flush(void);
// a run whose standard output has its error indicator set ends here with
// "write failed";
void hold_write_check(void);
// whatever follows starts on a line of its own / standard output was left
// inside a line (see stdout.h);
void hold_line_close(void);
void hold_line_open(void);
// Main thread: a directory pair ends. When written, its status (the larger
// of SYNC and *DEFERRED) flushes standard output unless it is 0, and is
// folded into *OUTER when OUTER is not null; then RELEASE is freed.
void hold_directory_end(int sync, int const *deferred, int *outer, void *release);

// Standard output ends inside a line (one thread, or nothing held):
// remember it, or end that line.
void note_real_line_open(void);
void close_real_line(void);
