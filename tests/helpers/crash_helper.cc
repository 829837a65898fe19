// A test-only program that starts like the suite's programs and then, as
// its first argument asks, drives the shared runtime into one of its ending
// paths: stack overflow, a stray memory fault, exhausted memory, a failed
// write of standard output, a usage error or a failed stream reopening.
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>

#include "lib/error.h"
#include "lib/progname.h"
#include "lib/startup.h"
#include "lib/system.h"
#include "lib/version_etc.h"
#include "lib/xalloc.h"
#include "lib/xfreopen.h"

// Stands in for sidemerge's clean-up: shows that it ran, and with what.
static void report_action(int signo) {
  char text[] = "action N\n";
  text[7] = static_cast<char>('0' + signo % 10);
  if (write(STDERR_FILENO, text, sizeof text - 1) < 0) return;
}

// Small frames and work after the call, so the compiler can neither fold
// the recursion into a loop nor skip a frame. LIMIT is never reached.
static int recurse(long depth, long limit) {
  volatile char frame[64];
  frame[0] = static_cast<char>(depth);
  if (depth == limit) return 0;
  return recurse(depth + 1, limit) + frame[0];
}

// Where allocations escape to, so that none is optimised away.
static char *volatile kept;

static size_t size_argument(char const *text) {
  return static_cast<size_t>(strtoull(text, nullptr, 10));
}

int main(int argc, char **argv) {
  char const *mode = argc > 1 ? argv[1] : "";
  bool with_action = strstr(mode, "-action") != nullptr;

  // A fault must not leave core files behind, and an unlimited stack would
  // grow into other mappings instead of overflowing at a known limit.
  rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
  rlimit stack;
  rlim_t const stack_limit = 8 << 20;
  if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur > stack_limit) {
    stack.rlim_cur = stack_limit;
    setrlimit(RLIMIT_STACK, &stack);
  }

  program_startup(argv[0], with_action ? report_action : nullptr);

  if (strncmp(mode, "overflow", 8) == 0) return recurse(0, LONG_MAX);
  if (strncmp(mode, "segv", 4) == 0) {
    // A page nobody may touch, far from any stack.
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return 3;
    *static_cast<char volatile *>(page) = 1;
    return 4;
  }
  if (strcmp(mode, "kill") == 0) {
    // Sent, not a fault: never taken for an overflow.
    raise(SIGSEGV);
    return 4;
  }
  if (strcmp(mode, "xmalloc") == 0 && argc > 2) {
    kept = static_cast<char *>(xmalloc(size_argument(argv[2])));
    return EXIT_SUCCESS;
  }
  if (strcmp(mode, "new") == 0 && argc > 2) {
    kept = new char[size_argument(argv[2])];
    return EXIT_SUCCESS;
  }
  if (strcmp(mode, "version") == 0) {
    static char const *const authors[] = {"Ada Lovelace", "Charles Babbage", nullptr};
    version_etc(stdout, "crash_helper", package_name, Version, authors);
    check_stdout();
    return EXIT_SUCCESS;
  }
  if (strcmp(mode, "flood") == 0) {
    // More than any stdio buffer, so the failure shows before the close.
    for (int i = 0; i < 100000; i++) fputs("Mandatory arguments to long options.\n", stdout);
    check_stdout();
    return EXIT_SUCCESS;
  }
  if (strcmp(mode, "error") == 0 && argc > 2) {
    printf("before\n");
    error(argc > 3 ? atoi(argv[3]) : 0, atoi(argv[2]), "%s", "cannot frobnicate");
    printf("after\n");
    check_stdout();
    return EXIT_SUCCESS;
  }
  if (strcmp(mode, "try-help") == 0) {
    if (argc > 2) try_help("invalid argument '%s'", argv[2]);
    try_help(nullptr, nullptr);
  }
  if (strcmp(mode, "reopen") == 0 && argc > 3) {
    // Reopens stdin on the file ("-": on its own file) and copies it out.
    xfreopen(strcmp(argv[2], "-") == 0 ? nullptr : argv[2], argv[3], stdin);
    int c;
    while ((c = getchar()) != EOF) putchar(c);
    check_stdout();
    return EXIT_SUCCESS;
  }
  error(EXIT_TROUBLE, 0, "unknown mode %s", mode);
  return EXIT_TROUBLE;
}
