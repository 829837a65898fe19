// The program name in diagnostics, and the diagnostic primitive itself.
#include <gtest/gtest.h>

#include <cerrno>

#include "lib/error.h"
#include "lib/progname.h"

namespace {

// The directory part is dropped only when the last directory is exactly .libs, and a leading lt-
// only along with it. So src/.libs/lt-diff becomes diff, while src/lt-diff and src/.libs/x/lt-diff
// stay whole.
TEST(SetProgramName, Names) {
  struct {
    char const *argv0, *want;
  } const cases[] = {
      {"diff", "diff"},
      {"/opt/linewright/bin/diff", "/opt/linewright/bin/diff"},
      {"./bin/trimerge", "./bin/trimerge"},
      {"src/.libs/lt-diff", "diff"},
      {"/build/src/.libs/lt-sidemerge", "sidemerge"},
      {"src/.libs/bytecheck", "bytecheck"},
      {"src/.libs/lt-", ""},
      {"src/.libs/x/lt-diff", "src/.libs/x/lt-diff"},
      {"src/libs/lt-diff", "src/libs/lt-diff"},
      {"src/x.libs/lt-diff", "src/x.libs/lt-diff"},
      {"src/lt-diff", "src/lt-diff"},
  };
  for (auto const &c : cases) {
    set_program_name(c.argv0);
    EXPECT_STREQ(program_name, c.want) << c.argv0;
  }
}

TEST(SetProgramNameDeath, NullAborts) {
  // The threadsafe style runs the test binary afresh for the child instead of carrying on from a
  // bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(set_program_name(nullptr),
               "^A NULL argv\\[0\\] was passed through an exec system call.\n$");
}

TEST(Error, Lines) {
  struct {
    char const *name;
    int errnum;
    char const *want;
  } const cases[] = {
      {"message only", 0, "prog: a message 7\n"},
      {"with system text", ENOENT, "prog: a message 7: No such file or directory\n"},
      {"unknown error number", 99999, "prog: a message 7: Unknown system error\n"},
  };
  // The name is global state that other tests change as well, so each test that expects the prog
  // prefix sets it first.
  set_program_name("prog");
  for (auto const &c : cases) {
    testing::internal::CaptureStderr();
    // Status 0 makes error return after printing; any other status would end the test program
    // here.
    error(0, c.errnum, "a %s %d", "message", 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.want) << c.name;
  }
}

TEST(ErrorDeath, NonZeroStatusExits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  set_program_name("prog");
  EXPECT_EXIT(error(3, EACCES, "%s", "f"), testing::ExitedWithCode(3),
              "^prog: f: Permission denied\n$");
  EXPECT_EXIT(try_help("bad '%s'", "x"), testing::ExitedWithCode(2),
              "^prog: bad 'x'\nprog: Try 'prog --help' for more information.\n$");
}

// A clean-up that fails in turn: it must run once, and its own fatal
// error ends the program.
void failing_cleanup(void) {
  // This line marks each run of the clean-up, so a second run would show in the expected text.
  fputs("cleanup\n", stderr);
  error(4, 0, "%s", "cleanup failed");
}

TEST(ErrorDeath, CleanupRunsOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  set_program_name("prog");
  // The hook is set inside the statement, so only the child process has it. The exit status is 4,
  // not 2, because the nested error exits before the first one can.
  EXPECT_EXIT(
      {
        fatal_cleanup = failing_cleanup;
        error(2, 0, "%s", "first");
      },
      testing::ExitedWithCode(4), "^prog: first\ncleanup\nprog: cleanup failed\n$");
}

}  // namespace
