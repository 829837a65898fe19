// sidemerge at a real terminal: a detached tmux session of fixed size runs
// the merge, the test types the replies with send-keys and reads the screen
// with capture-pane. Skipped where tmux is not installed.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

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

}  // namespace
