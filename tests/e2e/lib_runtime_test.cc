// How every program of the suite ends when things go wrong: stack overflow,
// stray faults, exhausted memory, lost output, usage errors, failed stream
// reopening; and how it names itself in those messages. Driven through a
// helper program that starts exactly as the suite's programs do, and, for
// the conventions they share, through each program built so far.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// The tests start a program as a child process and compare its captured output, exit status and
// ending signal with what the suite's conventions demand. The Runtime tests steer the helper with
// a mode word as its first argument and build their options through with_args, except
// ProgramNameFollowsTheInvocation, where the name itself is what varies. The Conventions tests
// loop over the programs table instead and pass over a program whose binary is not there. No test
// leaves state for another, so they can run in any order.
std::string const helper = LW_CRASH_HELPER;
std::string const name = "crash_helper";

// Pins the two things the message texts depend on: argv[0], so that lines start with
// "crash_helper:" wherever the binary was built, and the C locale, so that quotes are plain ASCII
// and system errors are in English. Callers may change the returned options before the run.
run_options with_args(std::vector<std::string> args) {
  run_options o;
  o.args = std::move(args);
  o.argv0 = name;
  o.env = {"LC_ALL=C"};
  return o;
}

TEST(Runtime, StackOverflowExitsWithTwo) {
  run_result r = run_program(helper, with_args({"overflow"}));
  EXPECT_EQ(r.err, "crash_helper: stack overflow\n");
  EXPECT_EQ(r.out, "");
  // The system reports an overflowing stack as a fatal signal. Signal 0 together with status 2
  // shows that the helper turned it into an ordinary exit.
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 2);
}

TEST(Runtime, OtherFaultsAreReportedAndKill) {
  struct {
    char const *name, *mode;
  } const cases[] = {
      {"fault outside the stack", "segv"},
      {"signal sent, not a fault", "kill"},
  };
  for (auto const &c : cases) {
    run_result r = run_program(helper, with_args({c.mode}));
    EXPECT_EQ(r.err, "crash_helper: program error\n") << c.name;
    // Unlike an overflow, these faults must still end the process by SIGSEGV after the message, so
    // that a parent process sees a crash and not an exit status.
    EXPECT_EQ(r.signal, SIGSEGV) << c.name;
  }
}

// The action writes to standard error too, so one string comparison proves both that it ran and
// that it ran first. Status -1 goes with death by a signal, as the second row shows.
TEST(Runtime, ActionRunsBeforeTheMessage) {
  struct {
    char const *name, *mode, *err;
    int status, signal;
  } const cases[] = {
      {"overflow passes 0", "overflow-action", "action 0\ncrash_helper: stack overflow\n", 2, 0},
      {"fault passes the signal", "segv-action", "action 1\ncrash_helper: program error\n", -1,
       SIGSEGV},
  };
  for (auto const &c : cases) {
    run_result r = run_program(helper, with_args({c.mode}));
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.signal, c.signal) << c.name;
  }
}

TEST(Runtime, ExhaustedMemoryIsOneLineAndStatusTwo) {
  if (LW_SANITIZED) GTEST_SKIP() << "address-space limits do not work with sanitizers";
  struct {
    char const *name, *mode;
  } const cases[] = {
      {"xmalloc", "xmalloc"},
      {"operator new", "new"},
  };
  for (auto const &c : cases) {
    // The request is 1 GiB (1073741824 bytes) and the limit below is 256 MiB, a quarter of it, so
    // the allocation fails however much memory the machine has.
    run_options o = with_args({c.mode, "1073741824"});
    o.address_space_limit = 256LL << 20;
    run_result r = run_program(helper, o);
    EXPECT_EQ(r.err, "crash_helper: memory exhausted\n") << c.name;
    EXPECT_EQ(r.status, 2) << c.name;
  }
}

TEST(Runtime, FullDeviceFailsTheRun) {
  struct {
    char const *name, *mode, *err;
  } const cases[] = {
      // Short output stays buffered until the close, which then fails.
      {"version text", "version", "crash_helper: standard output: No space left on device\n"},
      // Long output fails while writing and sets the error indicator.
      {"long output", "flood", "crash_helper: write failed\n"},
  };
  // The version mode exits with 0 when standard output works, as the next test shows. Status 2
  // here therefore comes from the lost output alone.
  for (auto const &c : cases) {
    run_options o = with_args({c.mode});
    o.stdout_path = "/dev/full";
    run_result r = run_program(helper, o);
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, 2) << c.name;
  }
}

TEST(Runtime, VersionTextGoesToStdoutOnly) {
  run_result r = run_program(helper, with_args({"version"}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // Takes the first line with its newline. Without a newline, find gives npos, npos + 1 wraps to
  // 0, and the empty string fails the comparison.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "crash_helper (Linewright) 3.3\n");
  EXPECT_NE(r.out.find("\n\nWritten by Ada Lovelace and Charles Babbage.\n"), std::string::npos)
      << r.out;
}

TEST(Runtime, Diagnostics) {
  struct {
    char const *name;
    std::vector<std::string> args;
    char const *out, *err;
    int status;
  } const cases[] = {
      {"system text",
       {"error", "2", "0"},
       "before\nafter\n",
       "crash_helper: cannot frobnicate: No such file or directory\n",
       0},
      {"no error number",
       {"error", "0", "0"},
       "before\nafter\n",
       "crash_helper: cannot frobnicate\n",
       0},
      {"unknown error number",
       {"error", "12345", "0"},
       "before\nafter\n",
       "crash_helper: cannot frobnicate: Unknown system error\n",
       0},
      {"fatal status, stdout flushed first",
       {"error", "2", "2"},
       "before\n",
       "crash_helper: cannot frobnicate: No such file or directory\n",
       2},
      {"usage error with a reason",
       {"try-help", "x y"},
       "",
       "crash_helper: invalid argument 'x y'\n"
       "crash_helper: Try 'crash_helper --help' for more information.\n",
       2},
      {"usage error alone",
       {"try-help"},
       "",
       "crash_helper: Try 'crash_helper --help' for more information.\n",
       2},
  };
  // The two streams are captured apart, so their relative order is not seen. What shows the flush
  // in the fatal row is that "before" arrives although the run ends inside the error call; the
  // missing "after" shows that the call did not return.
  for (auto const &c : cases) {
    run_result r = run_program(helper, with_args(c.args));
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

TEST(Runtime, ReopenFailureQuotesNameAndMode) {
  struct {
    char const *name, *locale;
    std::vector<std::string> args;
    bool close_stdin;
    char const *err;
  } const cases[] = {
      {"missing file",
       "C",
       {"reopen", "no/such", "r"},
       false,
       "crash_helper: failed to reopen 'no/such' with mode 'r': No such file or directory\n"},
      {"missing file, UTF-8 marks",
       "C.UTF-8",
       {"reopen", "no/such", "r"},
       false,
       "crash_helper: failed to reopen \u2018no/such\u2019 with mode \u2018r\u2019: "
       "No such file or directory\n"},
      {"apostrophe in the name",
       "C",
       {"reopen", "it's", "r"},
       false,
       "crash_helper: failed to reopen 'it\\'s' with mode 'r': No such file or directory\n"},
  };
  for (auto const &c : cases) {
    run_options o = with_args(c.args);
    // Replaces the list from with_args instead of adding to it, so LC_ALL is set once. The locale
    // decides the quotation marks: ASCII ones in C, where an apostrophe inside the name gets a
    // backslash, and U+2018 and U+2019 in C.UTF-8.
    o.env = {std::string("LC_ALL=") + c.locale};
    o.close_stdin = c.close_stdin;
    run_result r = run_program(helper, o);
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, 2) << c.name;
  }
}

TEST(Runtime, ReopenNamesTheStreamWhenNameIsNull) {
  run_options o = with_args({"reopen", "-", "r"});
  o.close_stdin = true;
  run_result r = run_program(helper, o);
  // rfind with start position 0 can match at the very beginning only, which makes this a prefix
  // test. The system's reason after the colon is left open.
  EXPECT_EQ(r.err.rfind("crash_helper: failed to reopen 'stdin' with mode 'r': ", 0), 0u) << r.err;
  EXPECT_EQ(r.status, 2);
}

TEST(Runtime, ReopenKeepsTheStreamDescriptor) {
  // With descriptor 0 closed, a reopened stdout must still be descriptor 1;
  // here stdin is reopened while it is closed, so it must come back as 0.
  scratch_dir dir;
  std::string input = dir.write("input", "line one\nline two\n");
  run_options o = with_args({"reopen", input, "r"});
  o.close_stdin = true;
  run_result r = run_program(helper, o);
  EXPECT_EQ(r.out, "line one\nline two\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

TEST(Runtime, ProgramNameFollowsTheInvocation) {
  scratch_dir dir;
  make_dirs(dir / "x");
  make_dirs(dir / "tool/.libs");
  // A symbolic link gives the same binary another name to be started by. The target has to be an
  // absolute path, since a relative one would be resolved from the link's own directory.
  ASSERT_EQ(symlink(helper.c_str(), (dir / "x/crash_helper").c_str()), 0);
  ASSERT_EQ(symlink(helper.c_str(), (dir / "tool/.libs/lt-crash_helper").c_str()), 0);
  struct {
    char const *name, *program, *mode, *err;
    int status;
  } const cases[] = {
      {"relative path", "./x/crash_helper", "try-help",
       "./x/crash_helper: Try './x/crash_helper --help' for more information.\n", 2},
      {"relative path, overflow", "./x/crash_helper", "overflow",
       "./x/crash_helper: stack overflow\n", 2},
      {"libtool wrapper", "./tool/.libs/lt-crash_helper", "try-help",
       "crash_helper: Try 'crash_helper --help' for more information.\n", 2},
  };
  for (auto const &c : cases) {
    // argv0 stays unset here, so the name in the messages has to come from the path in the program
    // column. That path is relative to cwd, the scratch directory.
    run_options o;
    o.args = {c.mode};
    o.cwd = dir.path();
    run_result r = run_program(c.program, o);
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

// The conventions every program of the suite shares, checked on each
// program that is built so far.
char const *const programs[] = {"diff", "trimerge", "sidemerge", "bytecheck"};

TEST(Conventions, HelpAndVersionGoToStdoutOnly) {
  for (char const *program : programs) {
    if (!file_exists(bin_path(program))) continue;
    for (char const *option : {"--help", "--version"}) {
      run_options o;
      o.args = {option};
      o.argv0 = program;
      o.env = {"LC_ALL=C"};
      run_result r = run_program(program, o);
      EXPECT_EQ(r.err, "") << program << " " << option;
      EXPECT_EQ(r.status, 0) << program << " " << option;
      EXPECT_FALSE(r.out.empty()) << program << " " << option;
    }
    run_result r = run_program(program, std::vector<std::string>{"--version"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), std::string(program) + " (Linewright) 3.3\n");
  }
}

TEST(Conventions, FullDeviceIsTrouble) {
  for (char const *program : programs) {
    if (!file_exists(bin_path(program))) continue;
    for (char const *option : {"--help", "--version"}) {
      run_options o;
      o.args = {option};
      o.argv0 = program;
      o.env = {"LC_ALL=C"};
      o.stdout_path = "/dev/full";
      run_result r = run_program(program, o);
      std::string const p = program;
      // Which form appears depends on whether the text overflows the stdio buffer: if so, a write
      // fails midway; if not, the failure shows at the final close, with the system's reason.
      EXPECT_TRUE(r.err == p + ": write failed\n" ||
                  r.err == p + ": standard output: No space left on device\n")
          << program << " " << option << ": " << r.err;
      EXPECT_EQ(r.status, 2) << program << " " << option;
    }
  }
}

TEST(Conventions, UnknownOptionThroughARelativePath) {
  std::string const bin_dir = LW_BIN_DIR;
  for (char const *program : programs) {
    if (!file_exists(bin_path(program))) continue;
    // Invoked as ./bin/NAME from the build folder: every line names it so.
    std::string const invoked = "./bin/" + std::string(program);
    run_options o;
    o.args = {"--no-such-option"};
    // Cuts the last component off the folder's path: "/build/bin" gives "/build", from where
    // "./bin/diff" resolves. This needs LW_BIN_DIR to end in "/bin", without a slash after it.
    o.cwd = bin_dir.substr(0, bin_dir.rfind('/'));
    o.env = {"LC_ALL=C"};
    run_result r = run_program(invoked, o);
    EXPECT_EQ(r.out, "") << program;
    EXPECT_EQ(r.err, invoked + ": unrecognized option '--no-such-option'\n" + invoked + ": Try '" +
                         invoked + " --help' for more information.\n")
        << program;
    EXPECT_EQ(r.status, 2) << program;
  }
}

}  // namespace
