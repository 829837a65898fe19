// trimerge run as a user would: usage errors, operand checks, the choice of
// the common file under "-", help and version, and every way its diff
// child can fail, with exact stdout, stderr and status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/cases.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// One row of a run_table table, filled in by position as an aggregate. A row that needs no
// standard input stops after want_status, and stdin_data then stays empty.
struct cli_case {
  char const *name;
  std::vector<std::string> args;
  std::string want_out;
  std::string want_err;
  int want_status;
  std::string stdin_data = {};
};

// Second line of the usage errors below. Rows append it to their own message, so the expected
// error text is compared whole, both lines and the final newline.
std::string const try_line = "trimerge: Try 'trimerge --help' for more information.\n";
std::string const listing = "====\n1:2c\n  1\n2:2c\n  0\n3:2c\n  2\n";

// The tests share one scratch directory, made once for the suite. A test that replaces or removes
// one of the common files would disturb those that run after it, so such a test needs a
// scratch_dir of its own.
class TrimergeCli : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new scratch_dir;
    dir->write("m", "x\n1\nz\n");
    dir->write("o", "x\n0\nz\n");
    dir->write("y", "x\n2\nz\n");
    dir->write("crlf", "x\r\n1\r\nz\r\n");
    dir->write("crlf_o", "x\r\n0\r\nz\r\n");
    dir->write("crlf_y", "x\r\n2\r\nz\r\n");
    // The length has to be given: built from the literal alone, the string would end at the NUL.
    // The six bytes are a, NUL, b, newline, 1, newline.
    dir->write("b1", std::string("a\0b\n1\n", 6));
    dir->write("b2", std::string("a\0b\n2\n", 6));
    dir->write("b3", std::string("a\0b\n3\n", 6));
    make_dirs(*dir / "subdir");
    script("exit3", "exit 3\n");
    // The shell kills itself, so the parent sees a death by signal and no exit status to report.
    script("killed", "kill -KILL $$\n");
    script("garbage", "echo 'this is no diff'\nexit 1\n");
    // The doubled backslashes leave \n and \t for the shell's printf to expand. The hunk is well
    // formed but for the tab where "< " should have its blank.
    script("tabflag", "printf '2c2\\n<\\tx\\n---\\n> y\\n'\nexit 1\n");
    script("badsep", "printf '2c2\\n< x\\n--\\n> y\\n'\nexit 1\n");
    // No newline after the last line, with the exit status of an ordinary "files differ". The next
    // script prints the same bytes but dies by a signal, so the pair shows which of the two faults
    // is reported first.
    script("cutshort", "printf '2c2\\n< x'\nexit 1\n");
    script("cutshort_killed", "printf '2c2\\n< x'\nkill -KILL $$\n");
    // The header 2,3c2 promises two old lines, but the output stops after one.
    script("endsinhunk", "printf '2,3c2\\n< x\\n'\nexit 1\n");
    // The line number has more digits than a 64-bit integer can hold, so it tests the overflow
    // check and not the hunk's layout.
    script("hugenumber", "printf '99999999999999999999999c2\\n< x\\n---\\n> y\\n'\nexit 1\n");
    script("beyond_the_end", "printf '5c5\\n< x\\n---\\n> y\\n'\nexit 1\n");
    script("trouble_text", "echo 'Binary files a and b differ'\nexit 2\n");
    script("silent_trouble", "exit 2\n");
    // Status 1 says that the files differ, yet nothing is printed.
    script("empty_answer", "exit 1\n");
    // Written directly and not through script(), which would give it execute permission.
    dir->write("not_executable", "#!/bin/sh\nexit 0\n");
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  // Stores BODY as an executable shell script in the shared directory. Runs have that directory as
  // their working directory, so a row names the script as ./NAME.
  static void script(char const *name, std::string const &body) {
    std::string path = dir->write(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
  }

  // Runs each row as a process of its own and compares stdout, stderr and status exactly. The
  // trace adds the row's name to a failure, since the failing line is the same for every row.
  static void run_table(std::vector<cli_case> const &cases) {
    for (auto const &c : cases) {
      SCOPED_TRACE(c.name);
      run_options o;
      o.args = c.args;
      // Messages begin with the name the program was called by, so a fixed name keeps the build's
      // path out of the expected text.
      o.argv0 = "trimerge";
      // Rows give bare file names, which also appear in messages and conflict markers; they
      // resolve because the run starts in the shared directory.
      o.cwd = dir->path();
      o.stdin_data = c.stdin_data;
      o.env = cli_env;
      o.timeout_seconds = 30;
      expect_run(run_program("trimerge", o), c.want_out, c.want_err, c.want_status);
    }
  }

  // A pointer, so that the directory is made in SetUpTestSuite and removed in TearDownTestSuite,
  // not during static initialization and exit.
  static scratch_dir *dir;
};

scratch_dir *TrimergeCli::dir;

// Each row expects empty output and status 2. The "missing operand" message names the last
// argument whatever it is: '-T' for "m -T", and the program's own name when there are no
// arguments. The last row names a file that does not exist, yet the option error must win.
TEST_F(TrimergeCli, UsageErrors) {
  run_table({
      {"no operands", {}, "", "trimerge: missing operand after 'trimerge'\n" + try_line, 2},
      {"two operands", {"m", "o"}, "", "trimerge: missing operand after 'o'\n" + try_line, 2},
      {"missing operand names the last argument",
       {"m", "-T"},
       "",
       "trimerge: missing operand after '-T'\n" + try_line,
       2},
      {"four operands", {"m", "o", "y", "z"}, "", "trimerge: extra operand 'z'\n" + try_line, 2},
      {"two styles",
       {"-e", "-E", "m", "o", "y"},
       "",
       "trimerge: incompatible options\n" + try_line,
       2},
      {"a style twice",
       {"-e", "-e", "m", "o", "y"},
       "",
       "trimerge: incompatible options\n" + try_line,
       2},
      {"-A with -x",
       {"-A", "--overlap-only", "m", "o", "y"},
       "",
       "trimerge: incompatible options\n" + try_line,
       2},
      {"a label without brackets",
       {"-L", "x", "m", "o", "y"},
       "",
       "trimerge: incompatible options\n" + try_line,
       2},
      {"a label with plain -e",
       {"-e", "-L", "x", "m", "o", "y"},
       "",
       "trimerge: incompatible options\n" + try_line,
       2},
      {"-i with -m",
       {"-i", "-m", "m", "o", "y"},
       "",
       "trimerge: incompatible options\n" + try_line,
       2},
      {"a fourth label",
       {"-m", "-L", "a", "-L", "b", "-L", "c", "-L", "d", "m", "o", "y"},
       "",
       "trimerge: too many file label options\n" + try_line,
       2},
      {"unknown option",
       {"-q", "m", "o", "y"},
       "",
       "trimerge: invalid option -- 'q'\n" + try_line,
       2},
      {"unknown long option",
       {"--frobnicate", "m", "o", "y"},
       "",
       "trimerge: unrecognized option '--frobnicate'\n" + try_line,
       2},
      {"missing option argument",
       {"m", "o", "y", "--diff-program"},
       "",
       "trimerge: option '--diff-program' requires an argument\n" + try_line,
       2},
      {"usage error before operand checks",
       {"-e", "-x", "nope", "o", "y"},
       "",
       "trimerge: incompatible options\n" + try_line,
       2},
  });
}

TEST_F(TrimergeCli, OptionsThatAreAccepted) {
  std::string three_labels = "x\n<<<<<<< mine\n1\n||||||| older\n0\n=======\n2\n>>>>>>> yours\nz\n";
  run_table({
      {"-m with three labels",
       {"-m", "-L", "mine", "-L", "older", "-L", "yours", "m", "o", "y"},
       three_labels,
       "",
       1},
      {"-m -A with three labels",
       {"-m", "-A", "--label=mine", "--label", "older", "-Lyours", "m", "o", "y"},
       three_labels,
       "",
       1},
      {"labels fill from the left",
       {"-m", "-L", "mine", "m", "o", "y"},
       "x\n<<<<<<< mine\n1\n||||||| o\n0\n=======\n2\n>>>>>>> y\nz\n",
       "",
       1},
      {"-i without an ed style is no ed script", {"-i", "m", "o", "y"}, listing, "", 0},
      {"abbreviated long option", {"--ov", "m", "o", "y"}, "2c\n2\n.\n", "", 0},
      {"options after operands", {"m", "o", "y", "-e"}, "2c\n2\n.\n", "", 0},
      {"-- ends the options", {"-e", "--", "m", "o", "y"}, "2c\n2\n.\n", "", 0},
      {"--strip-trailing-cr", {"--strip-trailing-cr", "crlf", "o", "y"}, listing, "", 0},
      {"--strip-trailing-cr merge keeps the CR of YOURFILE's lines",
       {"-m", "--strip-trailing-cr", "o", "o", "crlf_y"},
       "x\n2\r\nz\n",
       "",
       0},
      {"--strip-trailing-cr merge keeps the CR of every line in brackets",
       {"-m", "--strip-trailing-cr", "crlf", "crlf_o", "crlf_y"},
       "x\r\n<<<<<<< crlf\n1\r\n||||||| crlf_o\n0\r\n=======\n2\r\n>>>>>>> crlf_y\nz\r\n",
       "",
       1},
      {"--strip-trailing-cr merge with YOURFILE from stdin keeps the CR as from a file",
       {"-m", "--strip-trailing-cr", "o", "o", "-"},
       "x\n2\r\nz\n",
       "",
       0,
       "x\r\n2\r\nz\r\n"},
      {"--diff-program names this diff", {"--diff-program=diff", "m", "o", "y"}, listing, "", 0},
  });
}

// Rows with a last string feed it as standard input. "-" is taken for any one file in the listing
// and ed scripts, but not for MYFILE with -m, and not for two files at once. The two "not text"
// rows expect the names in opposite order, b2 and b3 for the listing, b3 and b2 for the merge, so
// a change in how diff is called shows up here.
TEST_F(TrimergeCli, Operands) {
  run_table({
      {"three identical files", {"m", "m", "m"}, "", "", 0},
      {"three identical files merged", {"-m", "o", "o", "o"}, "x\n0\nz\n", "", 0},
      {"a missing operand",
       {"m", "nope", "y"},
       "",
       "trimerge: nope: No such file or directory\n",
       2},
      {"a directory", {"m", "o", "subdir"}, "", "trimerge: subdir: Is a directory\n", 2},
      {"a missing MYFILE is found before a directory",
       {"nope", "subdir", "y"},
       "",
       "trimerge: nope: No such file or directory\n",
       2},
      {"MYFILE from stdin", {"-e", "-", "o", "y"}, "2c\n2\n.\n", "", 0, "x\n1\nz\n"},
      {"OLDFILE from stdin", {"-e", "m", "-", "y"}, "2c\n2\n.\n", "", 0, "x\n0\nz\n"},
      {"YOURFILE from stdin in the listing", {"m", "o", "-"}, listing, "", 0, "x\n2\nz\n"},
      {"OLDFILE from stdin in the merge",
       {"-m", "m", "-", "y"},
       "x\n<<<<<<< m\n1\n||||||| -\n0\n=======\n2\n>>>>>>> y\nz\n",
       "",
       1,
       "x\n0\nz\n"},
      {"stdin twice",
       {"-e", "-", "o", "-"},
       "",
       "trimerge: '-' specified for more than one input file\n",
       2},
      {"stdin twice in the listing",
       {"-", "-", "y"},
       "",
       "trimerge: '-' specified for more than one input file\n",
       2},
      {"MYFILE from stdin with -m",
       {"-m", "-", "o", "y"},
       "",
       "trimerge: MYFILE cannot be '-' with --merge\n",
       2,
       "x\n1\nz\n"},
      {"files that are not text",
       {"b1", "b2", "b3"},
       "",
       "trimerge: diff failed: Binary files b2 and b3 differ\n",
       2},
      {"files that are not text, merged",
       {"-m", "b1", "b2", "b3"},
       "",
       "trimerge: diff failed: Binary files b3 and b2 differ\n",
       2},
      {"-a on files with NUL bytes",
       {"-a", "b1", "b2", "b3"},
       std::string("====\n1:2c\n  1\n2:2c\n  2\n3:2c\n  3\n"),
       "",
       0},
      {"-a merges files with NUL bytes",
       {"-a", "-m", "b1", "b2", "b3"},
       std::string("a\0b\n", 4) + "<<<<<<< b1\n1\n||||||| b2\n2\n=======\n3\n>>>>>>> b3\n",
       "",
       1},
  });
}

// A named pipe as MYFILE of a merge would be empty when the merge reads it
// again after diff; the listing and ed scripts read it once and take it.
TEST_F(TrimergeCli, PipeAsMyfile) {
  // Nothing opens this pipe for writing, so a plain open for reading would block until the time
  // limit of run_table. The refusal has to come before such an open.
  std::string fifo = *dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  run_table({
      {"merge refuses a pipe",
       {"-m", "fifo", "o", "y"},
       "",
       "trimerge: fifo: MYFILE cannot be a pipe with --merge\n",
       2},
  });
  // The directory outlives this test, so the pipe is taken out of it again.
  unlink(fifo.c_str());
}

// MYFILE replaced by a named pipe after the operand checks and the diff
// runs, while the merge is about to read it again (the open is held back
// by strace): the merge decides by the file it opened, and refuses the
// pipe instead of waiting for ever for a writer.
TEST_F(TrimergeCli, MyfileTurnedIntoAPipeBeforeTheMerge) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  // A directory of its own, because m is removed and replaced during the run and the other tests
  // need the shared m intact.
  scratch_dir work;
  work.write("m", "x\n1\nz\n");
  work.write("o", "x\n0\nz\n");
  work.write("y", "x\n2\nz\n");
  // The background shell swaps m after 0.7 seconds, while strace holds each openat of m by the
  // traced program for 1.5 seconds (1500000 microseconds). The swap thus falls inside the delay
  // with about 0.8 seconds to spare; changing either time must keep that order. Without -f strace
  // does not follow the diff children, so their own opens of m are not delayed. The exec makes
  // strace the process that is waited for, and strace passes on the status of the program it
  // traced.
  run_options o;
  // strace matches the name as the program opens it, relative to its
  // folder, and says how it resolved it on standard error, before anything
  // trimerge writes there.
  o.args = {"-c",
            "(sleep 0.7; rm m; mkfifo m) & exec strace -qq -o strace.log -P m -e trace=openat "
            "-e inject=openat:delay_enter=1500000 " +
                bin_path("trimerge") + " -m m o y"};
  o.cwd = work.path();
  o.env = cli_env;
  // The leak checker of sanitized builds cannot work under ptrace.
  o.env.push_back("ASAN_OPTIONS=detect_leaks=0");
  // A merge that opened the pipe and waited for a writer would hang; the limit turns that into the
  // failure checked below.
  o.timeout_seconds = 20;
  run_result r = run_program("/bin/bash", o);
  EXPECT_FALSE(r.timed_out);
  // rfind with position 0 tests for a prefix. If strace's notice comes first, that one line is cut
  // off, so that what remains can be compared exactly with trimerge's own message.
  if (r.err.rfind("strace: Requested path \"m\" resolved into", 0) == 0)
    r.err.erase(0, r.err.find('\n') + 1);
  // strace starts the program by its full path, so here the message begins with that path and not
  // with the bare name.
  expect_run(r, "", bin_path("trimerge") + ": m: MYFILE cannot be a pipe with --merge\n", 2);
}

// Both diff runs read the common file; a pipe there would be drained by
// the first, and the second would compare against nothing. The other of
// OLDFILE and YOURFILE becomes the common file instead, as for "-".
TEST_F(TrimergeCli, PipeAsCommonFile) {
  // Like cli_case, but with a whole shell command in place of the arguments, since <(...) is bash
  // syntax and needs bash to set up the pipe.
  struct pipe_case {
    char const *name;
    std::string command;  // run by bash, for its pipes from <(...)
    std::string want_out;
    std::string want_err;
    int want_status;
  };
  // "exec -a" sets the name that messages begin with, and puts trimerge in the place of bash, so
  // the status checked is trimerge's own.
  std::string const trimerge = "exec -a trimerge " + bin_path("trimerge");
  // The first three rows must give the same results as with regular files. In the last, bash
  // passes <(cat o) as /dev/fd/63, and "-" counts as a pipe although standard input is redirected
  // from the regular file y, which leaves no file that could be read twice.
  pipe_case const cases[] = {
      {"merge with OLDFILE from a pipe", trimerge + " -m -L mine -L older -L yours m <(cat o) y",
       "x\n<<<<<<< mine\n1\n||||||| older\n0\n=======\n2\n>>>>>>> yours\nz\n", "", 1},
      {"ed script with OLDFILE from a pipe", trimerge + " -e m <(cat o) y", "2c\n2\n.\n", "", 0},
      {"listing with YOURFILE from a pipe", trimerge + " m o <(cat y)", listing, "", 0},
      {"OLDFILE and YOURFILE both pipes", trimerge + " -e m <(cat o) - < y", "",
       "trimerge: /dev/fd/63 and -: OLDFILE and YOURFILE cannot both be pipes\n", 2},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.name);
    run_options o;
    o.args = {"-c", c.command};
    o.cwd = dir->path();
    o.env = cli_env;
    o.timeout_seconds = 30;
    expect_run(run_program("/bin/bash", o), c.want_out, c.want_err, c.want_status);
  }
}

// The operand passes trimerge's own checks, and it is diff that fails to open it. Both messages
// are expected on standard error: diff's first, then trimerge's report of the exit status 2.
TEST_F(TrimergeCli, UnreadableOperand) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
  std::string path = dir->write("secret", "x\n");
  // Mode 0 takes away read permission from the owner too, while the file can still be found by
  // name.
  chmod(path.c_str(), 0);
  run_table({
      {"diff cannot open it",
       {"m", "secret", "y"},
       "",
       "diff: secret: Permission denied\ntrimerge: subsidiary program 'diff' failed (exit status "
       "2)\n",
       2},
  });
}

TEST_F(TrimergeCli, ChildFailures) {
  // Builds, for example, --diff-program=./exit3. The slash matters: a name with one is not looked
  // up in PATH, and the messages repeat it as given.
  auto with = [](char const *program) { return "--diff-program=./" + std::string(program); };
  run_table({
      {"not on the search path",
       {"--diff-program=no-such-diff-program", "m", "o", "y"},
       "",
       "trimerge: subsidiary program 'no-such-diff-program' not found\n",
       2},
      {"not executable",
       {with("not_executable"), "m", "o", "y"},
       "",
       "trimerge: subsidiary program './not_executable' could not be invoked\n",
       2},
      {"exits with status 3",
       {with("exit3"), "m", "o", "y"},
       "",
       "trimerge: subsidiary program './exit3' failed (exit status 3)\n",
       2},
      {"exits with status 2 silently",
       {with("silent_trouble"), "m", "o", "y"},
       "",
       "trimerge: subsidiary program './silent_trouble' failed (exit status 2)\n",
       2},
      // "Different" without a hunk would merge as if YOURFILE had no change.
      {"different, yet no hunk, in the merge",
       {with("empty_answer"), "-m", "m", "o", "y"},
       "",
       "trimerge: subsidiary program './empty_answer' reported differences but printed none\n",
       2},
      {"different, yet no hunk, in the listing",
       {with("empty_answer"), "m", "o", "y"},
       "",
       "trimerge: subsidiary program './empty_answer' reported differences but printed none\n",
       2},
      {"killed by a signal",
       {with("killed"), "m", "o", "y"},
       "",
       "trimerge: subsidiary program './killed' failed\n",
       2},
      {"prints something else",
       {with("garbage"), "m", "o", "y"},
       "",
       "trimerge: diff failed: this is no diff\n",
       2},
      {"says why it failed",
       {with("trouble_text"), "-m", "m", "o", "y"},
       "",
       "trimerge: diff failed: Binary files a and b differ\n",
       2},
      {"a text line flagged with a tab",
       {with("tabflag"), "m", "o", "y"},
       "",
       "trimerge: invalid diff format; incorrect leading line chars\n",
       2},
      {"a bad change separator",
       {with("badsep"), "m", "o", "y"},
       "",
       "trimerge: invalid diff format; invalid change separator\n",
       2},
      {"output ends inside a hunk",
       {with("endsinhunk"), "m", "o", "y"},
       "",
       "trimerge: invalid diff format; incorrect leading line chars\n",
       2},
      {"an incomplete last line",
       {with("cutshort"), "m", "o", "y"},
       "",
       "trimerge: invalid diff format; incomplete last line\n",
       2},
      {"an incomplete last line from a killed child",
       {with("cutshort_killed"), "m", "o", "y"},
       "",
       "trimerge: subsidiary program './cutshort_killed' failed\n",
       2},
      // What was merged before the end stays written; the status tells.
      {"blocks past the end of MYFILE",
       {with("beyond_the_end"), "-m", "m", "o", "y"},
       "x\n1\nz\n",
       "trimerge: input file shrank\n",
       2},
      {"a line number too large",
       {with("hugenumber"), "m", "o", "y"},
       "",
       "trimerge: invalid diff format\n",
       2},
  });
}

// Both children run at the same time: the second starts while the first
// is alive, and there are exactly two.
TEST_F(TrimergeCli, TwoChildrenAtTheSameTime) {
  // A fresh directory, so the log starts empty and holds the lines of this run alone.
  scratch_dir work;
  std::string log = work / "log";
  // A real diff with a mark before and after it. The status is saved at once because the echo that
  // follows would overwrite $?, and trimerge needs diff's own status. The 0.2 seconds keep the
  // first child alive long enough for the second to start.
  std::string wrapper = work.write("logging_diff",
                                   "#!/bin/sh\n"
                                   "echo start >> '" +
                                       log +
                                       "'\n"
                                       "sleep 0.2\n"
                                       "diff \"$@\"\n"
                                       "status=$?\n"
                                       "echo end >> '" +
                                       log +
                                       "'\n"
                                       "exit $status\n");
  chmod(wrapper.c_str(), 0755);
  // The wrapper passes on diff's output and status, so the listing must be the usual one.
  run_table({{"both runs", {"--diff-program=" + wrapper, "m", "o", "y"}, listing, "", 0}});
  // Children run one after the other would log start, end, start, end. Both write with >>, so
  // neither wipes out the other's lines, and a third child would add a third pair.
  EXPECT_EQ(read_file(log), "start\nstart\nend\nend\n");
}

TEST_F(TrimergeCli, HelpAndVersion) {
  // Compared as a prefix of the output, so the text stops after "Report bugs to: " and what
  // follows there is left open.
  std::string help =
      "Usage: trimerge [OPTION]... MYFILE OLDFILE YOURFILE\n"
      "Compare three files line by line.\n"
      "\n"
      "Mandatory arguments to long options are mandatory for short options too.\n"
      "  -A, --show-all              output all changes, bracketing conflicts\n"
      "\n"
      "  -e, --ed                    output ed script incorporating changes\n"
      "                                from OLDFILE to YOURFILE into MYFILE\n"
      "  -E, --show-overlap          like -e, but bracket conflicts\n"
      "  -3, --easy-only             like -e, but incorporate only nonoverlapping changes\n"
      "  -x, --overlap-only          like -e, but incorporate only overlapping changes\n"
      "  -X                          like -x, but bracket conflicts\n"
      "  -i                          append 'w' and 'q' commands to ed scripts\n"
      "\n"
      "  -m, --merge                 output actual merged file, according to\n"
      "                                -A if no other options are given\n"
      "      --conflict-style=STYLE  with -m, merge changes made alike on both sides\n"
      "                                and bracket conflicts in STYLE: 'merge' (mine\n"
      "                                and yours), 'base' (OLDFILE's lines as well)\n"
      "                                or 'narrow-base' (base, shared ends outside)\n"
      "      --marker-size=N         with -m, make markers N characters long (7)\n"
      "      --ours, --theirs, --union\n"
      "                                with -m, resolve each conflict by taking\n"
      "                                MYFILE's side, YOURFILE's side, or both\n"
      "      --output=FILE           with -m, write the merge to FILE, which is\n"
      "                                replaced only once the merge is complete\n"
      "\n"
      "  -a, --text                  treat all files as text\n"
      "      --strip-trailing-cr     strip trailing carriage return on input\n"
      "  -T, --initial-tab           make tabs line up by prepending a tab\n"
      "      --diff-program=PROGRAM  use PROGRAM to compare files\n"
      "  -L, --label=LABEL           use LABEL instead of file name\n"
      "                                (can be repeated up to three times)\n"
      "\n"
      "      --help                  display this help and exit\n"
      "  -v, --version               output version information and exit\n"
      "\n"
      "The default output format is a somewhat human-readable representation of\n"
      "the changes.\n"
      "\n"
      "The -e, -E, -x, -X (and corresponding long) options cause an ed script\n"
      "to be output instead of the default.\n"
      "\n"
      "Finally, the -m (--merge) option causes trimerge to do the merge internally\n"
      "and output the actual merged file.  For unusual input, this is more\n"
      "robust than using ed.\n"
      "\n"
      "If a FILE is '-', read standard input.\n"
      "Exit status is 0 if successful, 1 if conflicts, 2 if trouble.\n"
      "\n"
      "Report bugs to: ";
  run_options o;
  o.args = {"--help"};
  o.argv0 = "trimerge";
  // The C locale keeps the messages untranslated, as the literal text above requires.
  o.env = {"LC_ALL=C", "LANGUAGE"};
  run_result r = run_program("trimerge", o);
  EXPECT_EQ(r.out.substr(0, help.size()), help);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);

  // The options are used again with new arguments; name and environment stay as set for --help.
  for (char const *flag : {"-v", "--version"}) {
    o.args = {flag};
    r = run_program("trimerge", o);
    // Takes the first line with its newline. If there were none, npos + 1 wraps to 0 and the empty
    // string fails the comparison.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "trimerge (Linewright) 3.3\n") << flag;
    EXPECT_NE(r.out.find("\nWritten by "), std::string::npos) << flag;
    EXPECT_EQ(r.err, "") << flag;
    EXPECT_EQ(r.status, 0) << flag;
  }
}

// Every write to /dev/full fails with "No space left on device". The failure must reach the exit
// status in each mode, even for --version, rather than being lost when the output is flushed at
// the end.
TEST_F(TrimergeCli, FullOutputDevice) {
  // The common lines come to 208,890 bytes: 20,000 times the six characters of "line " and the
  // newline, plus 88,890 digits. The merge therefore has far more to write than the listing or the
  // version text, which are only a few lines long.
  std::string big;
  for (int i = 0; i < 20000; i++) big += "line " + std::to_string(i) + "\n";
  dir->write("big_mine", big + "mine\n");
  dir->write("big_older", big + "older\n");
  dir->write("big_yours", big + "yours\n");
  for (auto args : std::vector<std::vector<std::string>>{
           {"m", "o", "y"}, {"-m", "big_mine", "big_older", "big_yours"}, {"--version"}}) {
    run_options o;
    o.args = args;
    o.argv0 = "trimerge";
    o.cwd = dir->path();
    o.env = {"LC_ALL=C", "LANGUAGE"};
    o.stdout_path = "/dev/full";
    run_result r = run_program("trimerge", o);
    EXPECT_EQ(r.status, 2) << args[0];
    // Either wording will do, with the system's reason or without it; the status must be 2 in both
    // cases.
    EXPECT_TRUE(r.err == "trimerge: write failed\n" ||
                r.err == "trimerge: standard output: No space left on device\n")
        << r.err;
  }
}

// A diff program whose output does not fit in memory: one "memory
// exhausted" line, status 2, and the child is still waited for (it leaves
// a mark only after its output pipe has been closed).
TEST_F(TrimergeCli, OutputLargerThanMemory) {
  if (LW_SANITIZED) GTEST_SKIP() << "address-space limits do not work under the sanitizers";
  scratch_dir work;
  std::string mark = work / "waited";
  // yes writes without end until the reading side of its pipe is closed, and only then does the
  // script go on to sleep and leave its mark. A trimerge that did not wait would be gone 0.3
  // seconds before the mark exists. If two children run, both write the same text with >, so the
  // file reads "done" once.
  std::string flood =
      work.write("flood",
                 "#!/bin/sh\n"
                 "yes '> a fairly long line of text that fills memory' 2>/dev/null\n"
                 "sleep 0.3\n"
                 "echo done > '" +
                     mark + "'\n");
  chmod(flood.c_str(), 0755);
  run_options o;
  o.args = {"--diff-program=" + flood, "m", "o", "y"};
  o.argv0 = "trimerge";
  o.cwd = dir->path();
  o.env = {"LC_ALL=C", "LANGUAGE"};
  // 256 MiB, which the flood soon exceeds. The child inherits the limit, but the shell and its
  // small tools fit well within it.
  o.address_space_limit = 256LL << 20;
  run_result r = run_program("trimerge", o);
  EXPECT_EQ(r.out, "");
  // The whole of standard error: one line, with no complaint about the format, although the flood
  // does not begin with a hunk header.
  EXPECT_EQ(r.err, "trimerge: memory exhausted\n");
  EXPECT_EQ(r.status, 2);
  // Read after the run has ended, so finding the mark proves that trimerge outlived the child's
  // last step.
  EXPECT_EQ(read_file(mark), "done\n");
}

}  // namespace
