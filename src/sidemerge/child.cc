// The child processes: diff (in place of the program, or on a pipe for the
// merge) and the editor, and the reading of their exit statuses.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>

#include "lib/error.h"
#include "lib/system.h"
#include "src/sidemerge/child.h"
#include "src/sidemerge/fatal.h"
#include "src/sidemerge/options.h"
#include "src/sidemerge/settings.h"
#include "src/sidemerge/signals.h"

void exec_diff(void) {
  execvp(settings.diff_path, const_cast<char *const *>(diffargv.items));
  pfatal_with_name(diffargv.items[0]);
}

FILE *start_diff(void) {
  int fds[2];
  if (pipe(fds) != 0) pfatal_with_name("pipe");
  // The editor started later must not hold the stream open.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
#ifdef F_SETPIPE_SZ
  // Most of the stream is rows we pass over; a roomier pipe lets diff run
  // ahead instead of waking us every few pages. Failure costs only speed.
  fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
#endif
  pid_t pid = fork();
  if (pid < 0) pfatal_with_name("fork");
  if (pid == 0) {
    // An interrupt typed at the prompt is for sidemerge, not for diff.
    signal(SIGINT, SIG_IGN);
    signal(SIGPIPE, SIG_DFL);
    close(fds[0]);
    if (fds[1] != STDOUT_FILENO) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[1]);
    }
    execvp(settings.diff_path, const_cast<char *const *>(diffargv.items));
    _exit(errno == ENOENT ? 127 : 126);
  }
  diffpid = pid;
  close(fds[1]);
  FILE *stream = fdopen(fds[0], "r");
  if (!stream) pfatal_with_name("fdopen");
  return stream;
}

int wait_child(pid_t pid) {
  int wstatus;
  while (waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) pfatal_with_name("waitpid");
    checksigs();
  }
  return wstatus;
}

void check_child_status(int errnum, int wstatus, int max_ok, char const *program) {
  int code = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : INT_MAX;
  if (!errnum && code <= max_ok) return;
  if (!errnum && code == 126)
    error(0, 0, _("subsidiary program '%s' could not be invoked"), program);
  else if (!errnum && code == 127)
    error(0, 0, _("subsidiary program '%s' not found"), program);
  else if (code == INT_MAX)
    error(0, errnum, _("subsidiary program '%s' failed"), program);
  else
    error(0, errnum, _("subsidiary program '%s' failed (exit status %d)"), program, code);
  exiterr();
}

namespace {

// The editor: $EDITOR when set, even when empty; else ed.
char const *editor_program(void) {
  char const *editor = getenv("EDITOR");
  return editor ? editor : "ed";
}

}  // namespace

void run_editor(void) {
  char const *editor = editor_program();
  ignore_SIGINT = 1;
  checksigs();
  pid_t pid = fork();
  if (pid < 0) pfatal_with_name("fork");
  if (pid == 0) {
    // The value of EDITOR is one program name, never split into words.
    char const *argv[] = {editor, tmpname, nullptr};
    execvp(argv[0], const_cast<char *const *>(argv));
    _exit(errno == ENOENT ? 127 : 126);
  }
  int wstatus = wait_child(pid);
  ignore_SIGINT = 0;
  check_child_status(0, wstatus, 0, editor);
}
