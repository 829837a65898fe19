// The stack-overflow guard: a SIGSEGV handler running on a static
// alternate stack that tells an overflow of the main stack (exit with
// exit_failure) from any other memory fault (re-raised, so it kills).
#include "lib/c_stack.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>

#include "lib/error.h"
#include "lib/progname.h"

// The handler cannot grow its stack, translate, or use stdio: everything it
// needs is prepared here before it is installed.
alignas(16) static char alternate_signal_stack[16384];
static void (*segv_action)(int);
static char const *program_error_message;
static char const *stack_overflow_message;
static uintptr_t stack_base;  // lowest address the main stack may use
static uintptr_t stack_size;  // bytes from stack_base up to its top
static uintptr_t page_size;

static void null_action(int) {}

// Bounds of the calling thread's stack: for the main thread the full extent
// it may grow to (its mapping's top less the stack limit).
static void find_stack_bounds(void) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void *base;
    size_t size;
    bool ok = pthread_attr_getstack(&attr, &base, &size) == 0;
    pthread_attr_destroy(&attr);
    if (ok) {
      stack_base = reinterpret_cast<uintptr_t>(base);
      stack_size = size;
      return;
    }
  }
  // Fall back on the current frame as the top and the limit as the size.
  // (An unlimited stack has no edge to overflow at: it grows until memory
  // runs out, so any size will do.)
  char here;
  uintptr_t top = (reinterpret_cast<uintptr_t>(&here) | (page_size - 1)) + 1;
  rlimit rl;
  uintptr_t size = 8 << 20;
  if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < top)
    size = rl.rlim_cur;
  stack_base = top - size;
  stack_size = size;
}

static void write_all(char const *text) {
  size_t length = strlen(text);
  while (length > 0) {
    ssize_t n = write(STDERR_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= n;
  }
}

static void segv_handler(int signo, siginfo_t *info, void *) {
  // A genuine fault (positive code) within a page of the stack, or inside
  // it, is an overflow; the unsigned wrap makes this one comparison.
  if (info->si_code > 0) {
    uintptr_t fault = reinterpret_cast<uintptr_t>(info->si_addr);
    if (fault - stack_base + page_size < stack_size + 2 * page_size) signo = 0;
  }
  segv_action(signo);
  write_all(program_name ? program_name : "");
  write_all(": ");
  write_all(signo == 0 ? stack_overflow_message : program_error_message);
  write_all("\n");
  if (signo == 0) _exit(exit_failure);
  // SA_RESETHAND restored the default action, and SA_NODEFER leaves the
  // signal unblocked, so this ends the process.
  raise(signo);
  abort();
}

int c_stack_action(void (*action)(int)) {
  stack_t st;
  st.ss_sp = alternate_signal_stack;
  st.ss_size = sizeof alternate_signal_stack;
  st.ss_flags = 0;
  if (sigaltstack(&st, nullptr) != 0) return -1;

  segv_action = action ? action : null_action;
  program_error_message = _("program error");
  stack_overflow_message = _("stack overflow");
  page_size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  find_stack_bounds();

  struct sigaction act;
  memset(&act, 0, sizeof act);
  sigemptyset(&act.sa_mask);
  act.sa_flags = SA_ONSTACK | SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
  act.sa_sigaction = segv_handler;
  return sigaction(SIGSEGV, &act, nullptr) == 0 ? 0 : -1;
}
