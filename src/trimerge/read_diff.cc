// Running the two diffs as child processes at the same time, collecting
// each one's whole normal-format output and its standard error through
// pipes, then judging how each child ended.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include "lib/error.h"
#include "lib/xalloc.h"
#include "src/trimerge/settings.h"
#include "src/trimerge/trimerge.h"

namespace {

// One growing buffer fed from one pipe.
struct collected {
  int fd = -1;  // -1 once the pipe has ended
  char *data = nullptr;
  size_t used = 0;
  size_t size = 0;
};

// The children being read, so that a fatal error while collecting their
// output (memory exhausted, a failed read) still closes the pipes and
// waits for them.
pid_t running_child[2] = {-1, -1};
collected *running_pipes = nullptr;  // four: output and errors of each child

void close_pipe(collected *c) {
  if (c->fd >= 0) close(c->fd);
  c->fd = -1;
}

void reap_running_children(void) {
  if (running_pipes)
    for (int i = 0; i < 4; i++) close_pipe(&running_pipes[i]);
  running_pipes = nullptr;
  for (pid_t &pid : running_child) {
    if (pid > 0) {
      int status;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid = -1;
  }
}

// Reads what the pipe of C holds now, closing it once it has ended.
void read_some(collected *c) {
  if (c->used == c->size) {
    if (c->size > static_cast<size_t>(PTRDIFF_MAX) / 2) xalloc_die();
    c->size = c->size ? 2 * c->size : 64 * 1024;
    c->data = static_cast<char *>(xrealloc(c->data, c->size));
  }
  ssize_t n = read(c->fd, c->data + c->used, c->size - c->used);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    pfatal_with_name(_("read failed"));
  }
  if (n == 0) {
    if (close(c->fd) != 0) pfatal_with_name("close");
    c->fd = -1;
    return;
  }
  c->used += static_cast<size_t>(n);
}

pid_t start_diff(char const *a, char const *b, int *out_fd, int *err_fd) {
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

  int out[2], err[2];
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) pfatal_with_name("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    // dup2 clears close-on-exec on the copies the program keeps.
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    // A user's default of colour is for what they read, not for the
    // output we parse.
    unsetenv("LINEWRIGHT_COLOR");
    execvp(settings.diff_path, const_cast<char **>(argv));
    _exit(errno == ENOENT ? 127 : 126);
  }
  if (pid < 0) pfatal_with_name("fork");
  close(out[1]);
  close(err[1]);
  *out_fd = out[0];
  *err_fd = err[0];
  return pid;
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

void read_two_diffs(char const *const a[2], char const *const b[2], diff_run runs[2]) {
  static collected pipes[4];
  for (auto &c : pipes) c = collected{};
  void (*saved_cleanup)(void) = fatal_cleanup;
  running_pipes = pipes;
  fatal_cleanup = reap_running_children;
  for (int k = 0; k < 2; k++)
    running_child[k] = start_diff(a[k], b[k], &pipes[2 * k].fd, &pipes[2 * k + 1].fd);

  // Both children run at once; whichever has something to say is read, so
  // that neither waits on a full pipe while the other is being read.
  for (;;) {
    pollfd p[4];
    int watched = 0;
    int which[4];
    for (int i = 0; i < 4; i++) {
      if (pipes[i].fd < 0) continue;
      p[watched] = {pipes[i].fd, POLLIN, 0};
      which[watched++] = i;
    }
    if (watched == 0) break;
    if (poll(p, watched, -1) < 0) {
      if (errno == EINTR) continue;
      pfatal_with_name("poll");
    }
    for (int j = 0; j < watched; j++)
      if (p[j].revents) read_some(&pipes[which[j]]);
  }
  running_pipes = nullptr;

  for (int k = 0; k < 2; k++) {
    int status;
    pid_t waited;
    while ((waited = waitpid(running_child[k], &status, 0)) < 0 && errno == EINTR) {
    }
    running_child[k] = -1;
    if (waited < 0) pfatal_with_name("waitpid");
    runs[k].exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : CHILD_KILLED;
    // An empty output still gets a buffer, so that the run has a start.
    collected &out = pipes[2 * k];
    if (!out.data) out.data = static_cast<char *>(xmalloc(1));
    runs[k].output = out.data;
    runs[k].end = out.data + out.used;
    runs[k].errors = pipes[2 * k + 1].data;
    runs[k].error_length = pipes[2 * k + 1].used;
  }
  fatal_cleanup = saved_cleanup;
}

void show_diff_errors(diff_run *run) {
  if (run->error_length != 0) {
    fflush(stdout);
    fwrite(run->errors, 1, run->error_length, stderr);
    fflush(stderr);
  }
  free(run->errors);
  run->errors = nullptr;
  run->error_length = 0;
}
