// sidemerge at a real terminal: a detached tmux session of fixed size runs
// the merge, the test types the replies with send-keys and reads the screen
// with capture-pane. Skipped where tmux is not installed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

std::string const tmux_program = "/usr/bin/tmux";

class SidemergeTmux : public testing::Test {
 protected:
  void SetUp() override {
    if (access(tmux_program.c_str(), X_OK) != 0) GTEST_SKIP() << "tmux is not installed";
    socket = dir / "tmux.sock";
  }
  void TearDown() override {
    if (!socket.empty()) tmux({"kill-server"});
  }

  run_result tmux(std::vector<std::string> args) {
    run_options o;
    o.args = {"-S", socket};
    o.args.insert(o.args.end(), args.begin(), args.end());
    o.env = {"TMUX", "TMUX_PANE"};  // a tmux of our own even when run inside one
    return run_program(tmux_program, o);
  }

  std::string screen() { return tmux({"capture-pane", "-p", "-t", "merge"}).out; }

  // Waits until the screen has COUNT prompts at line starts; returns it.
  std::string wait_for_prompts(int count) {
    std::string text;
    for (int tries = 0; tries < 1500; tries++) {
      text = screen();
      int prompts = 0;
      for (size_t at = 0; (at = text.find("\n%", at)) != std::string::npos; at++) prompts++;
      if (text.rfind("%", 0) == 0) prompts++;
      if (prompts >= count) return text;
      usleep(20000);
    }
    return text;
  }

  scratch_dir dir;
  std::string socket;
};

// A row as the terminal shows it: tabs expanded, trailing blanks dropped.
std::string shown(std::string const &left, char gutter, std::string const &right) {
  std::string s = left;
  if (gutter != ' ') {
    s.resize(62, ' ');
    s += gutter;
  }
  if (!right.empty()) {
    s.resize(64, ' ');
    s += right;
  }
  return s + "\n";
}

TEST_F(SidemergeTmux, MergeAtATerminal) {
  dir.write("L", "one\ntwo\nthree\nfour\n");
  dir.write("R", "one\nTWO\nthree\nfour\nfive\n");
  make_dirs(dir / "tmp");
  std::string command = "cd '" + dir.path() + "' && PATH='" + LW_BIN_DIR + "':\"$PATH\" TMPDIR='" +
                        dir / "tmp" + "' sidemerge -o OUT L R; echo $? > status";
  run_result started = tmux({"new-session", "-d", "-s", "merge", "-x", "150", "-y", "30", command});
  ASSERT_EQ(started.status, 0) << started.err;

  std::string first = wait_for_prompts(1);
  EXPECT_EQ(first.substr(0, first.find("%") + 1),
            shown("one", ' ', "one") + shown("two", '|', "TWO") + "%")
      << first;

  tmux({"send-keys", "-t", "merge", " r ", "Enter"});
  std::string second = wait_for_prompts(2);
  // The terminal echoes the reply after the prompt.
  EXPECT_NE(second.find("% r\n" + shown("three", ' ', "three") + shown("four", ' ', "four") +
                        shown("", '>', "five") + "%"),
            std::string::npos)
      << second;

  tmux({"send-keys", "-t", "merge", "l", "Enter"});
  for (int tries = 0; tries < 1500 && !file_exists(dir / "status"); tries++) usleep(20000);
  usleep(50000);
  EXPECT_EQ(read_file(dir / "status"), "1\n");
  EXPECT_EQ(read_file(dir / "OUT"), "one\nTWO\nthree\nfour\n");
}

// A signal that ends the program while replies were typed ahead (diff is
// still at work) leaves none of them to the shell that gets the terminal
// back: the next line the shell reads is the one typed after the end.
TEST_F(SidemergeTmux, TypedAheadRepliesDoNotLeak) {
  dir.write("L", "one\n");
  dir.write("R", "two\n");
  make_dirs(dir / "tmp");
  std::string started = dir / "diff-started";
  std::string slow = dir.write("slow-diff", "#!/bin/sh\n: > '" + started + "'\nexec sleep 60\n");
  chmod(slow.c_str(), 0755);
  std::string command = "cd '" + dir.path() + "' && PATH='" + LW_BIN_DIR + "':\"$PATH\" TMPDIR='" +
                        dir / "tmp" +
                        "' sh -c 'echo $$ > pid; exec sidemerge --diff-program=./slow-diff -o OUT L "
                        "R'; echo $? > status; read line; echo \"$line\" > next-line";
  run_result started_run =
      tmux({"new-session", "-d", "-s", "merge", "-x", "150", "-y", "30", command});
  ASSERT_EQ(started_run.status, 0) << started_run.err;
  for (int tries = 0; tries < 1500 && !file_exists(started); tries++) usleep(20000);
  ASSERT_TRUE(file_exists(started));
  tmux({"send-keys", "-t", "merge", "typed ahead", "Enter"});
  // The typed line has reached the terminal once it is echoed.
  for (int tries = 0; tries < 1500 && screen().find("typed ahead") == std::string::npos; tries++)
    usleep(20000);
  pid_t pid = std::stoi(read_file(dir / "pid"));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  for (int tries = 0; tries < 1500 && !file_exists(dir / "status"); tries++) usleep(20000);
  usleep(50000);
  EXPECT_EQ(read_file(dir / "status"), "143\n");
  tmux({"send-keys", "-t", "merge", "after", "Enter"});
  for (int tries = 0; tries < 1500 && !file_exists(dir / "next-line"); tries++) usleep(20000);
  usleep(50000);
  EXPECT_EQ(read_file(dir / "next-line"), "after\n");
}

}  // namespace
