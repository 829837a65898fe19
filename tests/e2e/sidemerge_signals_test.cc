// Signals sent to a running sidemerge: at the prompt, while it waits for
// diff or for a FIFO's writer, and while the editor runs. A signal that
// ends it must first remove the temporary file and stop diff, and the
// program must then die by that same signal; the output file keeps what was
// merged so far. The test process adopts orphans (child subreaper), so a
// diff left behind would be seen.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

extern char **environ;

namespace {

double now_seconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// A sidemerge run whose standard input the test writes as it goes.
struct live_run {
  pid_t pid = -1;
  int in = -1, out = -1, err = -1;
  std::string screen;
  bool ended = false;  // waited for already, with this status
  int wstatus = 0;
};

// DIFF, when given, is passed as --diff-program in place of the build's diff.
live_run start(std::string const &cwd, std::vector<std::string> const &env_add, int ignored,
               std::string const &diff = "") {
  std::vector<std::string> env;
  for (char **e = environ; *e; e++) env.push_back(*e);
  env.push_back("PATH=" + std::string(LW_BIN_DIR) + ":" + getenv("PATH"));
  for (auto const &e : env_add) env.push_back(e);
  std::vector<char *> envp;
  // Later entries win: put them first.
  for (auto it = env.rbegin(); it != env.rend(); ++it) envp.push_back(it->data());
  envp.push_back(nullptr);
  std::string path = bin_path("sidemerge");
  std::string diff_option = "--diff-program=" + diff;
  std::vector<char const *> argv = {"sidemerge"};
  if (!diff.empty()) argv.push_back(diff_option.c_str());
  for (char const *arg : {"-o", "OUT", "L", "R"}) argv.push_back(arg);
  argv.push_back(nullptr);

  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) abort();
  live_run r;
  r.pid = fork();
  if (r.pid < 0) abort();
  if (r.pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    if (ignored) signal(ignored, SIG_IGN);
    execve(path.c_str(), const_cast<char **>(argv.data()), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  r.in = in[1];
  r.out = out[0];
  r.err = err[0];
  return r;
}

// Reads the screen until it shows COUNT prompts in all.
bool wait_for_prompts(live_run &r, size_t count) {
  double deadline = now_seconds() + 30;
  while (static_cast<size_t>(std::count(r.screen.begin(), r.screen.end(), '%')) < count) {
    pollfd p = {r.out, POLLIN, 0};
    if (now_seconds() > deadline) return false;
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[65536];
    ssize_t got = read(r.out, buf, sizeof buf);
    if (got <= 0) return false;
    r.screen.append(buf, got);
  }
  return true;
}

void send(live_run &r, std::string const &text) {
  ASSERT_EQ(write(r.in, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

bool wait_for_file(std::string const &path) {
  for (double deadline = now_seconds() + 30; now_seconds() < deadline; usleep(10000))
    if (access(path.c_str(), F_OK) == 0) return true;
  return false;
}

// Closes the replies, drains the output and returns the wait status.
int finish(live_run &r, std::string *err_text) {
  close(r.in);
  char buf[65536];
  ssize_t got;
  while ((got = read(r.out, buf, sizeof buf)) > 0) r.screen.append(buf, got);
  while ((got = read(r.err, buf, sizeof buf)) > 0) err_text->append(buf, got);
  close(r.out);
  close(r.err);
  if (r.ended) return r.wstatus;
  int wstatus = 0;
  while (waitpid(r.pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  return wstatus;
}

// Waits for the run to end while its replies are still held open, reading
// its screen meanwhile; false if it is still running after 20 seconds.
bool ends_by_itself(live_run &r) {
  for (double deadline = now_seconds() + 20; now_seconds() < deadline;) {
    if (waitpid(r.pid, &r.wstatus, WNOHANG) == r.pid) return r.ended = true;
    pollfd p = {r.out, POLLIN, 0};
    if (poll(&p, 1, 10) > 0) {
      char buf[65536];
      ssize_t got = read(r.out, buf, sizeof buf);
      if (got > 0) r.screen.append(buf, got);
    }
  }
  return false;
}

// Waits until every adopted orphan has ended; false if one is still running.
bool orphans_gone() {
  for (double deadline = now_seconds() + 20; now_seconds() < deadline; usleep(10000)) {
    int wstatus;
    pid_t pid = waitpid(-1, &wstatus, WNOHANG);
    if (pid < 0 && errno == ECHILD) return true;
  }
  return false;
}

// 3000 lines, every hundredth changed: diff's rows outgrow the pipe, so diff
// is still writing while the first hunks are merged.
class SidemergeSignals : public testing::Test {
 protected:
  void SetUp() override {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    for (int i = 1; i <= 3000; i++) {
      std::string line = "line " + std::to_string(i) + "\n";
      left_lines.push_back(line);
      left += line;
      right += i % 100 == 0 ? "LINE " + std::to_string(i) + "\n" : line;
    }
    dir.write("L", left);
    dir.write("R", right);
    make_dirs(dir / "tmp");
    // Prefixes each line with '>'; with the wait file set, it first leaves
    // a mark and waits for the test's go-ahead.
    std::string editor = dir.write("editor",
                                   "#!/bin/sh\n"
                                   "if [ -n \"$WAIT\" ]; then\n"
                                   "  : > \"$WAIT.started\"\n"
                                   "  while [ ! -e \"$WAIT.go\" ]; do sleep 0.02; done\n"
                                   "fi\n"
                                   "sed -i 's/^/>/' \"$1\"\n");
    chmod(editor.c_str(), 0755);
    env = {"TMPDIR=" + dir / "tmp", "EDITOR=" + editor};
  }
  void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

  // The left lines from FIRST up to LIMIT (counting from 1, LIMIT excluded).
  std::string left_range(int first, int limit) {
    std::string s;
    for (int i = first; i < limit; i++) s += left_lines[i - 1];
    return s;
  }

  bool tmp_empty() {
    DIR *d = opendir((dir / "tmp").c_str());
    if (!d) return false;
    int entries = 0;
    while (dirent *e = readdir(d))
      if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) entries++;
    closedir(d);
    return entries == 0;
  }

  scratch_dir dir;
  std::vector<std::string> left_lines;
  std::string left, right;
  std::vector<std::string> env;
};

// The output after hunk 1 was edited with "eb" and the unchanged run up to
// hunk 2 was copied.
std::string const edited_hunk1 = ">line 100\n>LINE 100\n";

// A signal at the prompt ends the program at once, without waiting for a
// reply (the replies stay open and unwritten).
TEST_F(SidemergeSignals, AtThePrompt) {
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) {
    live_run r = start(dir.path(), env, 0);
    ASSERT_TRUE(wait_for_prompts(r, 1)) << signo;
    send(r, "eb\n");
    ASSERT_TRUE(wait_for_prompts(r, 2)) << signo;
    kill(r.pid, signo);
    bool ended = ends_by_itself(r);
    EXPECT_TRUE(ended) << signo << ": still waiting for a reply";
    if (!ended) kill(r.pid, SIGKILL);
    std::string err;
    int wstatus = finish(r, &err);
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == signo) << signo << " " << wstatus;
    EXPECT_EQ(err, "") << signo;
    EXPECT_TRUE(read_file(dir / "OUT") == left_range(1, 100) + edited_hunk1 + left_range(101, 200))
        << signo;
    EXPECT_TRUE(tmp_empty()) << signo << ": temporary file left";
    EXPECT_TRUE(orphans_gone()) << signo << ": diff still running";
  }
}

// A signal ends the program as promptly while it waits for diff's stream,
// or for the writer of a FIFO it merges; a diff still working is stopped.
TEST_F(SidemergeSignals, WhileWaitingForInput) {
  std::string started = dir / "diff-started";
  std::string slow_diff =
      dir.write("slow-diff", "#!/bin/sh\n: > '" + started + "'\nexec sleep 60 2>/dev/null\n");
  chmod(slow_diff.c_str(), 0755);
  struct row {
    char const *name;
    bool fifo;  // R is a FIFO whose writer stays silent
  } const cases[] = {{"diff_computing", false}, {"fifo_writer_silent", true}};
  for (auto const &c : cases) {
    int writer = -1;
    if (c.fifo) {
      unlink((dir / "R").c_str());
      ASSERT_EQ(mkfifo((dir / "R").c_str(), 0600), 0);
      // Read and write: held open as a writer without waiting for a reader.
      writer = open((dir / "R").c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(writer, 0);
    }
    live_run r = start(dir.path(), env, 0, c.fifo ? "" : slow_diff);
    if (c.fifo)
      usleep(200000);
    else
      ASSERT_TRUE(wait_for_file(started)) << c.name;
    kill(r.pid, SIGTERM);
    bool ended = ends_by_itself(r);
    EXPECT_TRUE(ended) << c.name << ": still waiting";
    if (!ended) kill(r.pid, SIGKILL);
    std::string err;
    int wstatus = finish(r, &err);
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGTERM) << c.name << " " << wstatus;
    EXPECT_EQ(err, "") << c.name;
    EXPECT_EQ(r.screen, "") << c.name;
    EXPECT_TRUE(file_exists(dir / "OUT")) << c.name;
    EXPECT_TRUE(tmp_empty()) << c.name << ": temporary file left";
    EXPECT_TRUE(orphans_gone()) << c.name << ": diff still running";
    if (writer >= 0) close(writer);
  }
}

// While the editor runs, an interrupt is not recorded, but a termination
// ends the program once the editor is done, before the edited hunk is
// copied in.
TEST_F(SidemergeSignals, WhileTheEditorRuns) {
  struct row {
    int signo;
    bool ends;
  } const cases[] = {{SIGINT, false}, {SIGTERM, true}};
  for (auto const &c : cases) {
    std::string wait = dir / ("wait" + std::to_string(c.signo));
    std::vector<std::string> run_env = env;
    run_env.push_back("WAIT=" + wait);
    live_run r = start(dir.path(), run_env, 0);
    ASSERT_TRUE(wait_for_prompts(r, 1));
    send(r, "l\n");
    ASSERT_TRUE(wait_for_prompts(r, 2));
    send(r, "eb\n");
    ASSERT_TRUE(wait_for_file(wait + ".started"));
    kill(r.pid, c.signo);
    write_file(wait + ".go", "");
    if (!c.ends) {
      std::string rest;
      for (int i = 3; i <= 30; i++) rest += "r\n";
      send(r, rest);
    }
    std::string err;
    int wstatus = finish(r, &err);
    std::string out = read_file(dir / "OUT");
    if (c.ends) {
      EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == c.signo) << wstatus;
      EXPECT_TRUE(out == left_range(1, 200)) << c.signo;
    } else {
      EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 1) << wstatus << err;
      std::string want = left_range(1, 200) + ">line 200\n>LINE 200\n";
      for (int i = 201; i <= 3000; i++)
        want += i % 100 == 0 ? "LINE " + std::to_string(i) + "\n" : left_lines[i - 1];
      EXPECT_TRUE(out == want) << c.signo;
    }
    EXPECT_EQ(err, "") << c.signo;
    EXPECT_TRUE(tmp_empty()) << c.signo << ": temporary file left";
    EXPECT_TRUE(orphans_gone()) << c.signo << ": diff still running";
  }
}

// The address space a process holds, in KiB (VmSize), or -1.
long vm_size_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word)
    if (word == "VmSize:") {
      long kib = -1;
      status >> kib;
      return kib;
    }
  return -1;
}

// Memory exhausted in the middle of a merge ends the program through the
// shared fatal path, which must still stop diff and remove the temporary
// file. At the first prompt the address space is capped a little above what
// the program holds (the allocator asked to keep no spare room at the top
// of its heap), so the block buffer that copies the edited hunk back cannot
// be had, after the editor has run.
TEST_F(SidemergeSignals, MemoryExhaustedCleansUp) {
  if (LW_SANITIZED) GTEST_SKIP() << "address-space limits do not work under the sanitizers";
  // A diff still running when the program ends: it stays after its
  // stream, whose long last row fills the first block read.
  make_dirs(dir / "fake");
  std::string fake_diff = dir.write("fake/diff",
                                    "#!/bin/sh\n"
                                    "printf 'c1,1\\nrow\\ni1,1\\n'\n"
                                    "head -c 70000 /dev/zero | tr '\\0' x\n"
                                    "echo\n"
                                    "exec sleep 60 2>/dev/null\n");
  chmod(fake_diff.c_str(), 0755);
  // Shell built-ins only: the editor runs under the same cap.
  std::string started = dir / "editor-started";
  std::string editor =
      dir.write("small-editor", "#!/bin/sh\n: > '" + started + "'\necho edited > \"$1\"\n");
  chmod(editor.c_str(), 0755);
  std::vector<std::string> run_env = {"TMPDIR=" + dir / "tmp", "EDITOR=" + editor,
                                      "GLIBC_TUNABLES=glibc.malloc.top_pad=0"};
  live_run r = start(dir.path(), run_env, 0, fake_diff);
  ASSERT_TRUE(wait_for_prompts(r, 1));
  long held = vm_size_kib(r.pid);
  ASSERT_GT(held, 0);
  rlim_t cap = static_cast<rlim_t>(held + 32) * 1024;
  rlimit limit = {cap, cap};
  ASSERT_EQ(prlimit(r.pid, RLIMIT_AS, &limit, nullptr), 0);
  send(r, "eb\n");
  std::string err;
  int wstatus = finish(r, &err);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 2) << wstatus;
  EXPECT_EQ(err, "sidemerge: memory exhausted\n");
  EXPECT_TRUE(file_exists(started)) << "the editor did not run";
  EXPECT_TRUE(tmp_empty()) << "temporary file left";
  EXPECT_TRUE(orphans_gone()) << "diff still running";
}

// A signal the caller ignored stays ignored.
TEST_F(SidemergeSignals, IgnoredAtStart) {
  live_run r = start(dir.path(), env, SIGTERM);
  ASSERT_TRUE(wait_for_prompts(r, 1));
  kill(r.pid, SIGTERM);
  std::string replies;
  for (int i = 1; i <= 30; i++) replies += " l \n";
  send(r, replies);
  std::string err;
  int wstatus = finish(r, &err);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 1) << wstatus << err;
  EXPECT_TRUE(read_file(dir / "OUT") == left);
  EXPECT_TRUE(orphans_gone());
}

}  // namespace
