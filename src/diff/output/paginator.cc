// The paginator behind diff --paginate: a child running the paginator with
// the pair header as its title, fed through a pipe, and the report of its
// ending. Builds that need another paginator path replace only this file.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "lib/error.h"
#include "lib/system.h"
#include "src/diff/output/messages.h"
#include "src/diff/output/output.h"

#ifndef LW_PR_PROGRAM
#define LW_PR_PROGRAM "/bin/pr"
#endif

static pid_t pr_pid;
static char const pr_program[] = LW_PR_PROGRAM;
// SIGPIPE is ignored while the paginator pipe is open, so that a paginator
// that ends early is reported by its status rather than killing the run.
static struct sigaction saved_sigpipe;

// The child side of the paginator: its standard input is the pipe.
[[noreturn]] static void run_paginator(int const pipes[2], char const *header) {
  close(pipes[1]);
  if (pipes[0] != STDIN_FILENO) {
    if (dup2(pipes[0], STDIN_FILENO) < 0) {
      // Reported here without the message queue: the parent still owns it.
      error(0, errno, "dup2");
      _exit(EXIT_TROUBLE);
    }
    close(pipes[0]);
  }
  sigaction(SIGPIPE, &saved_sigpipe, nullptr);
  execl(pr_program, pr_program, "-h", header, static_cast<char *>(nullptr));
  _exit(errno == ENOENT ? 127 : 126);
}

FILE *open_paginator(char const *header) {
  // Nothing buffered may be written twice, once by each process.
  if (fflush(stdout) != 0) pfatal_with_name(_("write failed"));
  int pipes[2];
  if (pipe(pipes) != 0) pfatal_with_name("pipe");
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &saved_sigpipe);
  pr_pid = fork();
  if (pr_pid < 0) pfatal_with_name("fork");
  if (pr_pid == 0) run_paginator(pipes, header);
  close(pipes[0]);
  FILE *out = fdopen(pipes[1], "w");
  if (!out) pfatal_with_name("fdopen");
  return out;
}

void close_paginator(FILE *out) {
  // A write error is usually the paginator having ended; its own status
  // says why, so wait for it before blaming the pipe.
  bool write_error = ferror(out) != 0;
  int close_errno = 0;
  if (fclose(out) != 0 && !write_error) close_errno = errno ? errno : EIO;
  int wstatus;
  pid_t got;
  do got = waitpid(pr_pid, &wstatus, 0);
  while (got < 0 && errno == EINTR);
  if (got < 0) pfatal_with_name("waitpid");
  sigaction(SIGPIPE, &saved_sigpipe, nullptr);

  int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : INT_MAX;
  if (status != 0) {
    print_message_queue();
    if (status == 126)
      error(EXIT_TROUBLE, 0, _("subsidiary program '%s' could not be invoked"), pr_program);
    else if (status == 127)
      error(EXIT_TROUBLE, 0, _("subsidiary program '%s' not found"), pr_program);
    else if (status == INT_MAX)
      error(EXIT_TROUBLE, 0, _("subsidiary program '%s' failed"), pr_program);
    else
      error(EXIT_TROUBLE, 0, _("subsidiary program '%s' failed (exit status %d)"), pr_program,
            status);
  }
  if (write_error) fatal("write failed");
  if (close_errno) {
    errno = close_errno;
    pfatal_with_name(_("write failed"));
  }
}
