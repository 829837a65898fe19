// What sidemerge owns beyond its streams (the diff child and the temporary
// file), and the fatal routines that release both before the program ends.
#pragma once

#include <sys/types.h>

#include <cstdio>

// The running diff child, 0 when none.
extern pid_t diffpid;
// The temporary file's name once it exists, else null.
extern char *tmpname;
// The merged output while the merge runs: flushed before a signal ends the
// program, so the file keeps what was written so far.
extern FILE *merge_output;

// Writes into blocks set aside in advance cost the file system less than
// writes that must find their blocks as they go: reserves room for BYTES
// more bytes past the end of FD when it is a regular file, leaving its size
// as it is.
void reserve_output_room(int fd, off_t bytes);
// Frees what is left of the room reserved past the output's end. Only
// descriptor-level calls.
void release_output_room(void);

// Stops the diff child (broken pipe), removes the temporary file and frees
// the output's unused reserved room. Safe inside a signal handler: it is
// also the stack-overflow action.
void cleanup(int signo = 0);
// Clean-up, signal restoration, pending signals, then exit status 2.
[[noreturn]] void exiterr(void);
// Prints MSGID translated, then exiterr.
[[noreturn]] void fatal(char const *msgid);
// Prints NAME and the system error text of errno, then exiterr.
[[noreturn]] void pfatal_with_name(char const *name);

// Creates the temporary file in $TMPDIR (else /var/tmp), readable and
// writable by the owner only, under a name nobody can guess; sets tmpname.
// Returns its descriptor, or -1 with errno set.
int temporary_file(void);
// Opens a new file in the same folder that no name leads to, readable and
// writable by the owner only; returns its descriptor, or -1 with errno set.
int anonymous_file(void);
// Removes the temporary file, if any, and forgets its name.
void remove_temporary_file(void);
