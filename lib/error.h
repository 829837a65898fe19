// Diagnostics: the single primitive `error`, usage errors and the final
// check of standard output.
#pragma once

#include "lib/system.h"

// Exit status used by shared routines that end the program on their own
// (memory exhaustion, stream reopen failure, stack overflow). Initially 1;
// every program sets it to EXIT_TROUBLE first thing.
extern int exit_failure;

// Prints "PROGRAM: MESSAGE[: SYSTEM TEXT]\n" on stderr after flushing
// stdout; exits with STATUS when it is not zero. FORMAT is already
// translated.
void error(int status, int errnum, char const *format, ...) LW_PRINTF(3, 4);

// Optional hook run by the shared routines just before they end the program
// with a fatal message (sidemerge stops its child and removes its temporary
// file here). Null by default; cleared before it runs, so it runs at most
// once even when it fails fatally itself.
extern void (*fatal_cleanup)(void);

// How a fatal diagnostic ends the program once it is written: null for
// exit. A program whose other threads must not see the exit's clean-up
// (diff's walk on worker threads) flushes the standard streams and leaves
// at once instead.
extern void (*fatal_exit)(int status);

// Set on a thread whose diagnostics must wait their turn (a worker of
// diff's walk, whose output is written later in the order of the walk):
// error() then hands the whole diagnostic, "PROGRAM: MESSAGE...\n", to
// this hook instead of writing it, and the hook does not return when
// STATUS is not zero.
// Local-exec: the library goes only into programs, never into a shared
// object, and the initial-exec access, which the linker rewrites, trips
// the sanitizers' null check.
extern thread_local void (*held_diagnostic)(char const *text, size_t length, int status)
    __attribute__((tls_model("local-exec")));

// What error() does with a finished diagnostic TEXT of LENGTH bytes:
// flushes standard output (while descriptor 1 is open), writes TEXT to
// standard error and flushes that.
void put_diagnostic(char const *text, size_t length);

// Ends the program after a fatal diagnostic: the clean-up hook, then
// fatal_exit or exit.
[[noreturn]] void end_after_diagnostic(int status);

// Usage error: prints REASON (translated, with OPERAND for its %s) when not
// null, then the Try line, and exits with EXIT_TROUBLE.
[[noreturn]] void try_help(char const *reason, char const *operand);

// Ends a successful run: "write failed" when stdout has its error indicator
// set, else closes stdout and reports a failing close; both exit 2.
void check_stdout(void);
