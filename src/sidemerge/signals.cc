// The seven trapped signals. The handler only records the signal; the
// program acts on it at checkpoints where stopping is safe (checksigs), so
// clean-up never runs inside a handler. Interrupted calls are not restarted:
// a read that waits for the user, for diff or for a pipe's writer returns at
// once, and the checkpoint after it ends the program.
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "lib/system.h"
#include "src/sidemerge/fatal.h"
#include "src/sidemerge/signals.h"

namespace {

int const sigs[] = {SIGHUP, SIGQUIT, SIGTERM, SIGXCPU, SIGXFSZ, SIGPIPE, SIGINT};
constexpr int NUM_SIGS = sizeof sigs / sizeof *sigs;

struct sigaction initial_action[NUM_SIGS];
struct sigaction catchaction;
volatile sig_atomic_t signal_received;
bool sigs_trapped;

void catchsig(int signo) {
  if (!(signo == SIGINT && ignore_SIGINT)) signal_received = signo;
}

void signal_handler(int signo, void (*handler)(int)) {
  catchaction.sa_handler = handler;
  sigaction(signo, &catchaction, nullptr);
}

bool ignored(struct sigaction const &action) { return action.sa_handler == SIG_IGN; }

}  // namespace

volatile sig_atomic_t ignore_SIGINT;

void trapsigs(void) {
  sigemptyset(&catchaction.sa_mask);
  for (int i = 0; i < NUM_SIGS; i++) sigaddset(&catchaction.sa_mask, sigs[i]);
  catchaction.sa_flags = 0;
  for (int i = 0; i < NUM_SIGS; i++) {
    sigaction(sigs[i], nullptr, &initial_action[i]);
    if (!ignored(initial_action[i])) signal_handler(sigs[i], catchsig);
  }
  // Children can be waited for only with the default disposition.
  signal(SIGCHLD, SIG_DFL);
  sigs_trapped = true;
}

void untrapsig(int signo) {
  if (!sigs_trapped) return;
  for (int i = 0; i < NUM_SIGS; i++)
    if ((!signo || sigs[i] == signo) && !ignored(initial_action[i]))
      sigaction(sigs[i], &initial_action[i], nullptr);
}

void checksigs(void) {
  int signo = signal_received;
  if (!signo) return;
  // The merged output keeps what was written so far: the signal's default
  // action would drop what still sits in the stream buffers.
  if (merge_output) fflush(merge_output);
  cleanup();
  // Replies typed ahead are for us, not for the shell that gets the
  // terminal back. A background process would be stopped for touching it.
  if (isatty(STDIN_FILENO)) {
    signal(SIGTTOU, SIG_IGN);
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
  untrapsig(signo);
  raise(signo);
  exit(EXIT_TROUBLE);
}
