// sidemerge's run-wide state and the routines the stages share: the diff
// command being built, the children, the trapped signals, the temporary
// file, the checked stream operations, the line filters and the merge loop.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstdint>
#include <cstdio>

#include "lib/system.h"

typedef int64_t lin;  // a line count or line number

// ---- options.cc: the command line and the diff argument vector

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

// ---- help.cc

void usage(void);
void print_version(void);
// The reply help of the merge prompt, on standard error.
void give_help(void);

// ---- fatal.cc: clean-up and the fatal routines

// The running diff child, 0 when none.
extern pid_t diffpid;
// The temporary file's name once it exists, else null.
extern char *tmpname;
// The merged output while the merge runs: flushed before a signal ends the
// program, so the file keeps what was written so far.
extern FILE *merge_output;

// Stops the diff child (broken pipe) and removes the temporary file. Safe
// inside a signal handler: it is also the stack-overflow action.
void cleanup(int signo = 0);
// Clean-up, signal restoration, pending signals, then exit status 2.
[[noreturn]] void exiterr(void);
// Prints MSGID translated, then exiterr.
[[noreturn]] void fatal(char const *msgid);
// Prints NAME and the system error text of errno, then exiterr.
[[noreturn]] void perror_fatal(char const *name);

// Creates the temporary file in $TMPDIR (else /var/tmp), readable and
// writable by the owner only, under a name nobody can guess; sets tmpname.
// Returns its descriptor, or -1 with errno set.
int temporary_file(void);
// Removes the temporary file, if any, and forgets its name.
void remove_temporary_file(void);

// ---- streams.cc: stream operations that end the program when they fail

FILE *ck_fopen(char const *name, char const *mode);
void ck_fclose(FILE *stream);
size_t ck_fread(char *buffer, size_t size, FILE *stream);
void ck_fwrite(char const *buffer, size_t size, FILE *stream);
void ck_fflush(FILE *stream);

// ---- signals.cc: signals recorded by a handler, acted on at checkpoints

// True while the editor runs: interrupts are then not recorded.
extern volatile sig_atomic_t ignore_SIGINT;

// Records the dispositions found at start and catches the trapped signals
// that were not ignored; resets the child-status signal to its default.
void trapsigs(void);
// Restores the starting disposition of SIGNO, or of every trapped signal
// for 0.
void untrapsig(int signo);
// When a trapped signal was caught: clean-up, then die by that signal
// (exit status 2 should the program survive it).
void checksigs(void);

// ---- child.cc: diff and the editor as child processes

// Replaces the program by the finished diffargv (non-interactive mode).
[[noreturn]] void exec_diff(void);
// Starts diffargv with its standard output on a pipe; returns the reading
// end as a stream and sets diffpid.
FILE *start_diff(void);
// Waits for PID, retrying interrupted waits; returns the wait status.
int wait_child(pid_t pid);
// Accepts a normal exit with a code up to MAX_OK; otherwise reports why
// PROGRAM failed and ends through exiterr.
void check_child_status(int errnum, int wstatus, int max_ok, char const *program);
// Runs the editor on the temporary file and waits for it; any failure ends
// the program.
void run_editor(void);

// ---- line_filter.cc: block-buffered line reading

// Holds up to LF_BLOCK bytes of one input; the byte at limit is always a
// newline, so a line search needs no bound check.
constexpr size_t LF_BLOCK = 65536;
struct line_filter {
  FILE *input;
  char *position;  // next unread byte
  char *buffer;    // LF_BLOCK + 1 bytes
  char *limit;     // end of the valid bytes; *limit == '\n'
};

void lf_init(line_filter *lf, FILE *input);
void lf_free(line_filter *lf);
// Reads the next block; returns its size, 0 at end of input.
size_t lf_refill(line_filter *lf);
// Copies LINES whole lines to OUTPUT; stops early at end of input. Returns
// false when what it copied ends inside a line (a last line without a
// newline).
bool lf_copy(line_filter *lf, lin lines, FILE *output);
// Consumes LINES lines; stops early at end of input.
void lf_skip(line_filter *lf, lin lines);
// The next byte, not consumed, or EOF at end of input.
int lf_peek(line_filter *lf);
// Copies what is left of the current line, through its newline, to OUTPUT,
// however long it is. Returns false when the input ends before a newline.
bool lf_copy_rest_of_line(line_filter *lf, FILE *output);
// Reads one line without its newline into BUFFER (SIZE bytes), NUL ended.
// Returns 1; 0 when the line does not fit or the input ends inside it; -1
// at end of input with nothing read.
int lf_snarf(line_filter *lf, char *buffer, size_t size);

// ---- interact.cc and edit.cc: the merge loop

// Reads the next non-blank character of standard input (a newline counts
// as non-blank), or EOF.
int skip_white(void);
// Discards standard input through the next newline.
void flush_line(void);

// Merges the stream of DIFF into OUTPUT, reading LEFT and RIGHT in step.
// Returns false when the user quits or a stream line is unusable.
bool interact(line_filter *diff, line_filter *left, char const *left_name, line_filter *right,
              char const *right_name, FILE *output);

// One changed hunk: prompts until a reply is complete and carries it out.
// Updates *HIDE_COMMON_LINES for s and v. Returns false when the user quits.
bool edit(line_filter *left, char const *left_name, lin left_line, lin left_count,
          line_filter *right, char const *right_name, lin right_line, lin right_count, FILE *output,
          bool *hide_common_lines);

// Writes one hunk into the temporary file for the edit command CMD ('\n'
// plain e, or one of 1 2 b d l r), consuming both sides' lines.
void write_edit_file(FILE *tmp, int cmd, line_filter *left, char const *left_name, lin left_line,
                     lin left_count, line_filter *right, char const *right_name, lin right_line,
                     lin right_count);
