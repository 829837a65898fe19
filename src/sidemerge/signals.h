// The trapped signals: a handler only records them, and the program acts
// on them at checkpoints where stopping is safe.
#pragma once

#include <csignal>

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
