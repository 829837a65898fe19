// Running diff as a child process and collecting its whole normal-format
// output through a pipe, then judging how the child ended.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include "lib/block_read.h"
#include "lib/error.h"
#include "lib/xalloc.h"
#include "src/trimerge/settings.h"
#include "src/trimerge/trimerge.h"

namespace {

// The child being read, so that a fatal error while collecting its output
// (memory exhausted, a failed read) still closes the pipe and waits for it.
pid_t running_child = -1;
int running_fd = -1;

void reap_running_child(void) {
  if (running_fd >= 0) close(running_fd);
  running_fd = -1;
  if (running_child > 0) {
    int status;
    while (waitpid(running_child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  running_child = -1;
}

}  // namespace

void check_diff_status(int exit_code) {
  if (exit_code == 0 || exit_code == 1) return;
  char const *format = exit_code == CHILD_KILLED ? _("subsidiary program '%s' failed")
                       : exit_code == 126        ? _("subsidiary program '%s' could not be invoked")
                       : exit_code == 127        ? _("subsidiary program '%s' not found")
                                          : _("subsidiary program '%s' failed (exit status %d)");
  error(EXIT_TROUBLE, 0, format, settings.diff_program, exit_code);
  abort();
}

char *read_diff(char const *a, char const *b, char **output, int *exit_code) {
  char const *argv[8];
  int argc = 0;
  argv[argc++] = settings.diff_program;
  if (settings.text) argv[argc++] = "-a";
  if (settings.strip_trailing_cr) argv[argc++] = "--strip-trailing-cr";
  argv[argc++] = "--horizon-lines=100";
  argv[argc++] = "--";
  argv[argc++] = a;
  argv[argc++] = b;
  argv[argc] = nullptr;

  int fds[2];
  if (pipe(fds) != 0) pfatal_with_name("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    if (fds[1] != STDOUT_FILENO) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[1]);
    }
    // A user's default of colour is for what they read, not for the
    // output we parse.
    unsetenv("LINEWRIGHT_COLOR");
    execvp(settings.diff_path, const_cast<char **>(argv));
    _exit(errno == ENOENT ? 127 : 126);
  }
  if (pid < 0) pfatal_with_name("fork");
  close(fds[1]);
  running_child = pid;
  running_fd = fds[0];
  void (*saved_cleanup)(void) = fatal_cleanup;
  fatal_cleanup = reap_running_child;

  struct stat st;
  if (fstat(fds[0], &st) != 0) pfatal_with_name("fstat");
  size_t size = st.st_blksize > 0 ? static_cast<size_t>(st.st_blksize) : 1;
  char *buffer = static_cast<char *>(xmalloc(size));
  size_t used = 0;
  for (;;) {
    size_t got = block_read(fds[0], buffer + used, size - used);
    if (got == SIZE_FAILURE) {
      int saved_errno = errno;
      free(buffer);
      errno = saved_errno;
      pfatal_with_name(_("read failed"));
    }
    used += got;
    if (used < size) break;
    if (size > static_cast<size_t>(PTRDIFF_MAX) / 2) xalloc_die();
    size *= 2;
    buffer = static_cast<char *>(xrealloc(buffer, size));
  }
  running_fd = -1;
  if (close(fds[0]) != 0) pfatal_with_name("close");
  int status;
  pid_t waited;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  running_child = -1;
  fatal_cleanup = saved_cleanup;
  if (waited < 0) pfatal_with_name("waitpid");

  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : CHILD_KILLED;
  // Output cut short by a failing child is reported as that failure.
  if (used != 0 && buffer[used - 1] != '\n') {
    free(buffer);
    check_diff_status(*exit_code);
    fatal(N_("invalid diff format; incomplete last line"));
  }
  *output = buffer;
  return buffer + used;
}
