// What diff and bytecheck do when the system lets them down: a full or
// closed standard output, a pipe whose reader went away, too little address
// space, read errors and unreadable operands. Each must end with status 2
// (or die of SIGPIPE), say exactly what went wrong, and print nothing false.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

enum stdout_kind {
  STDOUT_PIPE,         // collected as usual
  STDOUT_FULL,         // /dev/full: every write fails with ENOSPC
  STDOUT_CLOSED,       // descriptor 1 closed
  STDOUT_READER_GONE,  // a pipe nobody reads; SIGPIPE at its default
  STDOUT_READER_GONE_SIGPIPE_IGNORED,
};

// The expected standard error: one exact text, or the forms it may take.
struct message {
  message(char const *text) : forms{text} {}
  message(std::vector<std::string> alternatives) : forms(std::move(alternatives)) {}
  std::vector<std::string> forms;
};

struct fault_case {
  char const *name;
  char const *program;
  std::vector<std::string> args;  // names are relative to the scratch tree
  stdout_kind out;
  int status;  // -1 when a signal ends the run
  int signal;
  message err;
  char const *stdout_text;
};

// A failed write shows either while the output is written or at the final
// flush or close, which names standard output and the system's reason.
std::vector<std::string> write_failure(std::string const &program, std::string const &reason) {
  return {program + ": write failed\n", program + ": standard output: " + reason + "\n"};
}

class FaultInjection : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.write("a", "one\ntwo\n");
    tree.write("b", "one\nTWO\n");
    tree.write("c", "one\ntwo\nthree\n");
    std::string many;
    for (int i = 0; i < 2000; i++) many += "line " + std::to_string(i) + "\n";
    tree.write("many", many);  // its diff against "a" is far larger than a stdio buffer
    tree.write("many_other", std::string(many.size(), 'x'));
    make_dirs(tree / "dir");
  }

  run_result run(fault_case const &c) {
    run_options o;
    o.args = c.args;
    o.cwd = tree.path();
    o.argv0 = c.program;
    switch (c.out) {
      case STDOUT_PIPE: break;
      case STDOUT_FULL: o.stdout_path = "/dev/full"; break;
      case STDOUT_CLOSED: o.close_stdout = true; break;
      case STDOUT_READER_GONE: o.close_stdout_reader = true; break;
      case STDOUT_READER_GONE_SIGPIPE_IGNORED:
        o.close_stdout_reader = true;
        o.ignore_sigpipe = true;
        break;
    }
    return run_program(c.program, o);
  }

  void check(fault_case const &c) {
    SCOPED_TRACE(c.name);
    run_result r = run(c);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.signal, c.signal);
    if (c.err.forms.size() == 1) {
      EXPECT_EQ(r.err, c.err.forms[0]);
    } else {
      EXPECT_TRUE(r.err == c.err.forms[0] || r.err == c.err.forms[1]) << r.err;
    }
    EXPECT_EQ(r.out, c.stdout_text);
  }

  scratch_dir tree;
};

// A small report stays in the stdio buffer until the final close, which
// is where the failure shows; a large one fails while it is written.
TEST_F(FaultInjection, output_that_cannot_be_written) {
  fault_case const cases[] = {
      {"diff_small_on_dev_full", "diff", {"a", "b"}, STDOUT_FULL, 2, 0,
       write_failure("diff", "No space left on device"), ""},
      {"diff_large_on_dev_full", "diff", {"many", "a"}, STDOUT_FULL, 2, 0, write_failure("diff", "No space left on device"), ""},
      {"diff_unified_on_dev_full", "diff", {"-u", "many", "a"}, STDOUT_FULL, 2, 0, write_failure("diff", "No space left on device"), ""},
      {"diff_brief_on_dev_full", "diff", {"-q", "a", "b"}, STDOUT_FULL, 2, 0,
       write_failure("diff", "No space left on device"), ""},
      {"diff_small_on_closed_stdout", "diff", {"a", "b"}, STDOUT_CLOSED, 2, 0,
       write_failure("diff", "Bad file descriptor"), ""},
      {"diff_large_on_closed_stdout", "diff", {"many", "a"}, STDOUT_CLOSED, 2, 0, write_failure("diff", "Bad file descriptor"), ""},
      {"bytecheck_report_on_dev_full", "bytecheck", {"a", "b"}, STDOUT_FULL, 2, 0,
       write_failure("bytecheck", "No space left on device"), ""},
      {"bytecheck_listing_on_dev_full", "bytecheck", {"-l", "many", "many_other"}, STDOUT_FULL, 2, 0,
       write_failure("bytecheck", "No space left on device"), ""},
      {"bytecheck_report_on_closed_stdout", "bytecheck", {"a", "b"}, STDOUT_CLOSED, 2, 0,
       write_failure("bytecheck", "Bad file descriptor"), ""},
      // Identical inputs print nothing, so nothing can fail.
      {"bytecheck_same_on_dev_full", "bytecheck", {"a", "a"}, STDOUT_FULL, 0, 0, "", ""},
  };
  for (auto const &c : cases) check(c);
}

// With SIGPIPE at its default the writer dies quietly; with it ignored the
// failed write becomes status 2 and a message.
TEST_F(FaultInjection, pipe_closed_by_its_reader) {
  fault_case const cases[] = {
      {"diff_small_dies_of_sigpipe", "diff", {"a", "b"}, STDOUT_READER_GONE, -1, SIGPIPE, "", ""},
      {"diff_large_dies_of_sigpipe", "diff", {"many", "a"}, STDOUT_READER_GONE, -1, SIGPIPE, "", ""},
      {"diff_small_sigpipe_ignored", "diff", {"a", "b"}, STDOUT_READER_GONE_SIGPIPE_IGNORED, 2, 0,
       write_failure("diff", "Broken pipe"), ""},
      {"diff_large_sigpipe_ignored", "diff", {"-u", "many", "a"}, STDOUT_READER_GONE_SIGPIPE_IGNORED, 2, 0,
       write_failure("diff", "Broken pipe"), ""},
      {"bytecheck_dies_of_sigpipe", "bytecheck", {"a", "b"}, STDOUT_READER_GONE, -1, SIGPIPE, "", ""},
      {"bytecheck_listing_sigpipe_ignored", "bytecheck", {"-l", "many", "many_other"},
       STDOUT_READER_GONE_SIGPIPE_IGNORED, 2, 0, write_failure("bytecheck", "Broken pipe"), ""},
  };
  for (auto const &c : cases) check(c);
}

// Too little address space: for the buffer of a file larger than all of it
// (sparse, so it costs no disk), or for the line tables of a file that
// fits but holds millions of lines.
TEST_F(FaultInjection, memory_exhausted_on_a_large_input) {
  if (LW_SANITIZED) GTEST_SKIP() << "address-space limits do not work under the sanitizers";
  std::string big = tree / "big";
  int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, 1LL << 30), 0);
  close(fd);
  tree.write("newlines", std::string(16 << 20, '\n'));
  std::vector<std::string> const cases[] = {
      {"-a", "big", "a"}, {"-a", "-u", "a", "big"}, {"newlines", "a"}, {"-u", "a", "newlines"}};
  for (auto const &args : cases) {
    run_options o;
    o.args = args;
    o.cwd = tree.path();
    o.argv0 = "diff";
    o.address_space_limit = 128LL << 20;
    run_result r = run_program("diff", o);
    SCOPED_TRACE(args[args.size() - 2] + " " + args.back());
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "diff: memory exhausted\n");
    EXPECT_EQ(r.out, "");
  }
}

// A read that fails after a successful open: a directory given to bytecheck
// (EISDIR), and a file whose reads fail with EIO.
TEST_F(FaultInjection, read_errors) {
  fault_case const cases[] = {
      {"bytecheck_directory_first", "bytecheck", {"dir", "a"}, STDOUT_PIPE, 2, 0,
       "bytecheck: dir: Is a directory\n", ""},
      {"bytecheck_directory_second", "bytecheck", {"a", "dir"}, STDOUT_PIPE, 2, 0,
       "bytecheck: dir: Is a directory\n", ""},
      {"bytecheck_directory_listing", "bytecheck", {"-l", "a", "dir"}, STDOUT_PIPE, 2, 0,
       "bytecheck: dir: Is a directory\n", ""},
      {"bytecheck_directory_silent", "bytecheck", {"-s", "dir", "a"}, STDOUT_PIPE, 2, 0,
       "bytecheck: dir: Is a directory\n", ""},
      // Reading a process's own memory from offset 0 (never mapped) fails.
      {"diff_read_error", "diff", {"/proc/self/mem", "a"}, STDOUT_PIPE, 2, 0,
       "diff: /proc/self/mem: Input/output error\n", ""},
      {"bytecheck_read_error", "bytecheck", {"a", "/proc/self/mem"}, STDOUT_PIPE, 2, 0,
       "bytecheck: /proc/self/mem: Input/output error\n", ""},
  };
  for (auto const &c : cases) check(c);
}

// An operand that cannot be opened costs its own comparison only: the
// others are still compared and reported, and the run's status is 2.
TEST_F(FaultInjection, unreadable_operand_among_several) {
  fault_case const cases[] = {
      {"from_file_missing_in_the_middle", "diff", {"--from-file=a", "b", "missing", "c"}, STDOUT_PIPE, 2, 0,
       "diff: missing: No such file or directory\n", "2c2\n< two\n---\n> TWO\n2a3\n> three\n"},
      {"from_file_missing_first", "diff", {"--from-file", "missing", "a", "b"}, STDOUT_PIPE, 2, 0,
       "diff: missing: No such file or directory\ndiff: missing: No such file or directory\n", ""},
      {"to_file_missing_operand", "diff", {"--to-file=c", "missing", "a"}, STDOUT_PIPE, 2, 0,
       "diff: missing: No such file or directory\n", "2a3\n> three\n"},
      {"bytecheck_missing", "bytecheck", {"a", "missing"}, STDOUT_PIPE, 2, 0,
       "bytecheck: missing: No such file or directory\n", ""},
      {"bytecheck_missing_silent", "bytecheck", {"-s", "missing", "a"}, STDOUT_PIPE, 2, 0, "", ""},
  };
  for (auto const &c : cases) check(c);
}

TEST_F(FaultInjection, permission_denied_among_several) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
  std::string locked = tree.write("locked", "secret\n");
  ASSERT_EQ(chmod(locked.c_str(), 0), 0);
  fault_case const cases[] = {
      {"from_file_locked_operand", "diff", {"--from-file=a", "locked", "b"}, STDOUT_PIPE, 2, 0,
       "diff: locked: Permission denied\n", "2c2\n< two\n---\n> TWO\n"},
      {"bytecheck_locked", "bytecheck", {"locked", "a"}, STDOUT_PIPE, 2, 0,
       "bytecheck: locked: Permission denied\n", ""},
  };
  for (auto const &c : cases) check(c);
}

}  // namespace
