// Runs a program in a child process and collects what it wrote.
#include "tests/support/run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

// Runs a program in a forked child and gathers its output, errors and exit status. run_program
// prepares the path, arguments and environment before the fork; the child then sets up its
// directory, descriptors, SIGPIPE handling and memory limit before execve. The parent feeds stdin
// and drains both outputs in one poll loop until they close or the deadline passes, then reaps the
// child. A failed chdir, open or lseek in the child shows as status 126, a failed execve as 127.
extern char **environ;

std::string bin_path(std::string const &name) { return std::string(LW_BIN_DIR) + "/" + name; }

static std::vector<std::string> build_environment(run_options const &o) {
  std::vector<std::string> env;
  if (!o.clear_env) {
    for (char **e = environ; *e; e++) env.push_back(*e);
  }
  std::string path = std::string(LW_BIN_DIR) + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
  auto set = [&env](std::string const &entry) {
    std::string name = entry.substr(0, entry.find('='));
    for (auto it = env.begin(); it != env.end(); ++it) {
      // Matching the name together with its "=" keeps PATH from also hitting PATHS=x. Erasing
      // invalidates the iterator, hence the break.
      if (it->compare(0, name.size() + 1, name + "=") == 0) {
        env.erase(it);
        break;
      }
    }
    if (entry.find('=') != std::string::npos) env.push_back(entry);
  };
  set("PATH=" + path);
  // Applied after PATH, so an entry here can replace or remove it.
  for (auto const &entry : o.env) set(entry);
  return env;
}

static double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

run_result run_program(std::string const &program, run_options const &o) {
  std::string path = program.find('/') == std::string::npos ? bin_path(program) : program;
  std::vector<std::string> env = build_environment(o);
  std::vector<char *> argv, envp;
  std::string argv0 = o.argv0.empty() ? path : o.argv0;
  // argv and envp only point into argv0, o.args and env, which must stay unchanged until execve.
  argv.push_back(const_cast<char *>(argv0.c_str()));
  for (auto const &a : o.args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  for (auto const &e : env) envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);

  int in_pipe[2], out_pipe[2], err_pipe[2];
  // Without O_CLOEXEC the program would inherit the write end of its own stdin pipe and never see
  // end of file. The copies dup2 makes do not carry the flag.
  if (pipe2(in_pipe, O_CLOEXEC) || pipe2(out_pipe, O_CLOEXEC) || pipe2(err_pipe, O_CLOEXEC)) abort();

  // A reader that is gone before the child starts makes its very first
  // write fail, however the two processes are scheduled.
  if (o.close_stdout_reader) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  pid_t pid = fork();
  if (pid < 0) abort();
  if (pid == 0) {
    if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
    if (o.close_stdin) {
      close(0);
    } else if (!o.stdin_path.empty()) {
      int fd = open(o.stdin_path.c_str(), O_RDONLY);
      if (fd < 0) _exit(126);
      // dup2 shares the file offset, so the program starts reading here.
      if (o.stdin_offset && lseek(fd, o.stdin_offset, SEEK_SET) < 0) _exit(126);
      dup2(fd, 0);
      close(fd);
    } else {
      dup2(in_pipe[0], 0);
    }
    if (o.close_stdout) {
      close(1);
    } else if (!o.stdout_path.empty()) {
      int fd = open(o.stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) _exit(126);
      dup2(fd, 1);
      close(fd);
    } else {
      dup2(out_pipe[1], 1);
    }
    // Like 2>&1: whatever descriptor 1 became, so a merged stream keeps
    // the order in which the two were written.
    if (o.merge_stderr) {
      if (dup2(1, 2) < 0) close(2);
    } else {
      dup2(err_pipe[1], 2);
    }
    // Ignored signals stay ignored across execve, so the test's own setting must not leak through.
    signal(SIGPIPE, o.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (o.address_space_limit > 0) {
      rlimit rl = {static_cast<rlim_t>(o.address_space_limit),
                   static_cast<rlim_t>(o.address_space_limit)};
      setrlimit(RLIMIT_AS, &rl);
    }
    execve(path.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(in_pipe[0]);
  // While the parent held a write end, reading would never reach end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  run_result r;
  size_t written = 0;
  int in_fd = in_pipe[1];
  if (o.stdin_data.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // A blocking write could wait on a full pipe while the child waits for its own output to be
    // read.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  // Set after the fork so the child is unaffected; a child that stops reading now causes EPIPE
  // instead of killing the test.
  void (*old_pipe)(int) = signal(SIGPIPE, SIG_IGN);
  double deadline = now_seconds() + o.timeout_seconds;
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  char buf[65536];
  while (out_fd >= 0 || err_fd >= 0) {
    pollfd fds[3];
    int n = 0;
    if (out_fd >= 0) fds[n++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[n++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[n++] = {in_fd, POLLOUT, 0};
    int left_ms = static_cast<int>((deadline - now_seconds()) * 1000);
    if (left_ms <= 0) {
      kill(pid, SIGKILL);
      r.timed_out = true;
      break;
    }
    // After EINTR the revents are still 0, so the loop below does nothing and the deadline is
    // checked again.
    if (poll(fds, n, left_ms) < 0 && errno != EINTR) break;
    for (int i = 0; i < n; i++) {
      if (!fds[i].revents) continue;
      int fd = fds[i].fd;
      if (fd == in_fd) {
        ssize_t w = write(in_fd, o.stdin_data.data() + written, o.stdin_data.size() - written);
        if (w > 0) written += w;
        // On an error such as EPIPE the rest counts as written, so the pipe is closed below.
        if (w < 0 && errno != EAGAIN) written = o.stdin_data.size();
        if (written == o.stdin_data.size()) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      ssize_t got = read(fd, buf, sizeof buf);
      if (got > 0) {
        (fd == out_fd ? r.out : r.err).append(buf, got);
      } else if (got == 0 || errno != EINTR) {
        close(fd);
        if (fd == out_fd) out_fd = -1; else err_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  if (out_fd >= 0) close(out_fd);
  if (err_fd >= 0) close(err_fd);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  signal(SIGPIPE, old_pipe);
  if (WIFEXITED(wstatus)) {
    r.status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    r.signal = WTERMSIG(wstatus);
  }
  return r;
}

run_result run_program(std::string const &program, std::vector<std::string> const &args) {
  run_options o;
  o.args = args;
  return run_program(program, o);
}

std::string find_on_path(std::string const &program) {
  char const *path = getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    size_t end = dirs.find(':', start);
    // With no further colon, end is npos and substr takes the rest.
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

std::string asan_options_under_ptrace() {
  char const *options = getenv("ASAN_OPTIONS");
  std::string entry = "ASAN_OPTIONS=";
  // Existing options go first so that the added setting wins: "a=1" gives
  // "ASAN_OPTIONS=a=1:detect_leaks=0".
  if (options && *options) entry += std::string(options) + ":";
  return entry + "detect_leaks=0";
}
