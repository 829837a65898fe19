// bytecheck run as a user would: reports, listings, skips, limits, the
// shortcuts, bad input and usage errors, with exact stdout, stderr and status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "tests/support/cases.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// One row of a table test: the arguments and surroundings of a single run, then what it must print
// and return. Rows are mostly positional aggregates, so the field order is part of every table; a
// new field belongs at the end, with a default. A row that needs a late field must spell out the
// earlier ones as "" or {}, or name its fields with designators, which must keep this same order.
struct cli_case {
  // Shown through SCOPED_TRACE when a check fails, so it should tell the row apart from its
  // neighbours.
  char const *name;
  std::vector<std::string> args;
  std::string want_out;
  std::string want_err;
  // In these tables 0 stands for equal inputs, 1 for a difference or an early end of one input,
  // and 2 for trouble.
  int want_status;
  std::string stdin_data = {};
  std::string stdin_path = {};   // relative to the fixture directory
  std::string stdout_path = {};  // e.g. /dev/null, /dev/full
  // Added after the environment shared by the table runs, as in "LC_ALL=POSIX".
  std::vector<std::string> env = {};
  bool close_stdout = false;
  bool merge_stderr = false;   // want_out then holds both streams in the order written
  long long stdin_offset = 0;  // with stdin_path: where standard input stands at the start
};

// Closes the message of each usage error. The tests set argv[0] to the bare name, so the text does
// not depend on where the binary lies.
std::string const try_line = "bytecheck: Try 'bytecheck --help' for more information.\n";

// Fixture whose input files are written once and then shared by the tests of the suite. No test
// may change them, since later tests count on their exact bytes; a test that needs a locked file,
// a pipe or generated contents makes a scratch_dir of its own.
class BytecheckCli : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new scratch_dir;
    // Takes a std::string, so contents holding NUL bytes can be passed whole, as "zeros" needs. A
    // plain literal would end at its first NUL.
    auto put = [](char const *name, std::string const &contents) { dir->write(name, contents); };
    // The base text for many rows: 8 bytes in two lines, with newlines at bytes 4 and 8. Several
    // files below differ from it in a single byte, at 1 (first), 4 (at_nl), 5 (after_nl) or 7
    // (late).
    put("same1", "abc\ndef\n");
    put("same2", "abc\ndef\n");
    put("empty1", "");
    put("empty2", "");
    put("prefix", "abc\n");
    put("three", "abc");
    // Four bytes to skip, then exactly the contents of "prefix": skipping 4 here leaves the same 4
    // bytes.
    put("xprefix", "XXXXabc\n");
    put("shifted", "-Xab!\n");
    // The same three bytes twice, so views starting at 0 and at 3 agree for 3 bytes. "xtwice" puts
    // one byte in front, which moves the matching views to 1 and 4.
    put("twice", "abcabc");
    put("xtwice", "xabcabc");
    put("first", "xbc\ndef\n");
    put("after_nl", "abc\nxef\n");
    put("at_nl", "abcXdef\n");
    put("late", "abc\ndeX\n");
    std::string a100(100, 'a');
    // 1 + 8 + 1 + 89 + 1 = 100 bytes, differing from a100 at bytes 1, 10 and 100: one position for
    // each number of digits, which makes the padding of the -l column visible.
    std::string b100 = "b" + std::string(8, 'a') + "c" + std::string(89, 'a') + "d";
    put("h100a", a100);
    put("h100b", b100);
    // Agrees with h100b for 100 bytes and then goes on for two more, so h100a ends first, after
    // all three differences have been listed.
    put("h100c", b100 + "zz");
    put("plain", "ABCDE");
    // One byte for each way of showing an unprintable value: a control character, a high byte over
    // a letter, a high byte over a control character, DEL, and 0xff.
    put("ctrl", "\t\xc8\x89\x7f\xff");
    // Differs from junk2 in the first 16 bytes only. A skip of 16 makes the two equal while a skip
    // of 8 does not, which tells 0x10 and 010 apart.
    put("junk1", std::string(16, 'A') + "tail\n");
    put("junk2", std::string(16, 'B') + "tail\n");
    std::string k(2000, 'k');
    put("k1", k);
    // Index 1023 is byte 1024, so k1 and k2 agree under a limit of 1000 or 1023 and differ under
    // 1024. That separates the suffix kB from K.
    k[1023] = '!';
    put("k2", k);
    put("zeros", std::string(100, '\0'));
    // A directory as an operand: reading it is an error, so a run that returns 0 for it cannot
    // have read it.
    make_dirs(*dir / "dir");
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }

  // Runs each row as a process of its own and checks both streams and the status. A failing check
  // does not name its row by itself; the trace set at the top of the loop does.
  static void run_table(std::vector<cli_case> const &cases) {
    for (auto const &c : cases) {
      SCOPED_TRACE(c.name);
      run_options o;
      o.args = c.args;
      // Messages begin with the program's name, so it is fixed here for the expected texts.
      o.argv0 = "bytecheck";
      // Reports repeat the operands as typed. Running inside the fixture directory lets rows use
      // short relative names and expect them back unchanged.
      o.cwd = dir->path();
      o.stdin_data = c.stdin_data;
      // An empty name means that the row asks for no file on standard input, so it must not be
      // joined to the directory, which would still yield a path.
      if (!c.stdin_path.empty()) o.stdin_path = *dir / c.stdin_path;
      o.stdin_offset = c.stdin_offset;
      o.stdout_path = c.stdout_path;
      o.close_stdout = c.close_stdout;
      o.merge_stderr = c.merge_stderr;
      o.env = cli_env;
      // The row's own settings come after the shared ones, so a row only lists what it adds.
      o.env.insert(o.env.end(), c.env.begin(), c.env.end());
      // Bounds a run that hangs, for example on an endless input such as /dev/zero.
      o.timeout_seconds = 20;
      expect_run(run_program("bytecheck", o), c.want_out, c.want_err, c.want_status);
    }
  }

  // Static because the suite-level set-up and tear-down are static. It is valid only between those
  // two, and the tests borrow it without owning it.
  static scratch_dir *dir;
};

scratch_dir *BytecheckCli::dir;

TEST_F(BytecheckCli, FirstDifference) {
  // A difference is reported on standard output, an early end on standard error, and both give
  // status 1. The EOF notice names the shorter input whichever side it is on, with "-" for
  // standard input even when the second operand was left out. Under -s both texts vanish and only
  // the status remains.
  run_table({
      {"identical", {"same1", "same2"}, "", "", 0},
      {"empty files", {"empty1", "empty2"}, "", "", 0},
      {"first byte", {"first", "same1"}, "first same1 differ: char 1, line 1\n", "", 1},
      {"right after a newline",
       {"same1", "after_nl"},
       "same1 after_nl differ: char 5, line 2\n",
       "",
       1},
      {"at a newline", {"same1", "at_nl"}, "same1 at_nl differ: char 4, line 1\n", "", 1},
      {"last byte", {"same1", "late"}, "same1 late differ: char 7, line 2\n", "", 1},
      {"prefix first", {"prefix", "same1"}, "", "bytecheck: EOF on prefix\n", 1},
      {"prefix second", {"same1", "prefix"}, "", "bytecheck: EOF on prefix\n", 1},
      {"empty against a file", {"same1", "empty1"}, "", "bytecheck: EOF on empty1\n", 1},
      {"prefix silent", {"-s", "prefix", "same1"}, "", "", 1},
      {"silent differ", {"-s", "first", "same1"}, "", "", 1},
      {"silent same", {"--quiet", "same1", "same2"}, "", "", 0},
      {"one operand reads stdin", {"same1"}, "", "", 0, "abc\ndef\n"},
      {"omitted second shown as -",
       {"same1"},
       "same1 - differ: char 6, line 2\n",
       "",
       1,
       "abc\ndxf\n"},
      {"stdin shorter", {"same1"}, "", "bytecheck: EOF on -\n", 1, "abc\n"},
      {"stdin first", {"-", "same1"}, "- same1 differ: char 1, line 1\n", "", 1, "x"},
  });
}

// The report says "byte" under C.UTF-8 and "char" under POSIX. Scripts may match either wording,
// so both are pinned for the same pair of files.
TEST_F(BytecheckCli, ByteWordingOutsideTheCLocale) {
  // Only a probe: newlocale returns null where the locale is not installed, and the row could not
  // then get its wording. The test's own locale stays as it was; the program takes its locale from
  // the environment in the row.
  locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
  if (!l) GTEST_SKIP() << "no C.UTF-8 locale";
  freelocale(l);
  run_table({
      {"C.UTF-8",
       {"first", "same1"},
       "first same1 differ: byte 1, line 1\n",
       "",
       1,
       "",
       "",
       "",
       {"LC_ALL=C.UTF-8"}},
      {"POSIX",
       {"first", "same1"},
       "first same1 differ: char 1, line 1\n",
       "",
       1,
       "",
       "",
       "",
       {"LC_ALL=POSIX"}},
  });
}

// With -b each value is given in octal and then in visible form. 0xc8 is 310 in octal; its high
// bit is shown as M- and the remaining 0x48 is H, so it reads "310 M-H". The report also says
// "byte" here, whatever wording the locale would choose without -b.
TEST_F(BytecheckCli, PrintBytes) {
  // Octal values are padded to three columns. With -l and -b together the first file's visible
  // form is padded to four, the length of "M-^I", so that the second value lines up; the one-line
  // report does not pad it, hence the different spacing after A.
  run_table({
      {"-b tab",
       {"-b", "plain", "ctrl"},
       "plain ctrl differ: byte 1, line 1 is 101 A  11 ^I\n",
       "",
       1},
      {"-c is -b",
       {"-c", "plain", "ctrl"},
       "plain ctrl differ: byte 1, line 1 is 101 A  11 ^I\n",
       "",
       1},
      {"--print-bytes high byte",
       {"--print-bytes", "-i", "1", "plain", "ctrl"},
       "plain ctrl differ: byte 1, line 1 is 102 B 310 M-H\n",
       "",
       1},
      {"-l -b",
       {"-l", "-b", "plain", "ctrl"},
       "1 101 A     11 ^I\n"
       "2 102 B    310 M-H\n"
       "3 103 C    211 M-^I\n"
       "4 104 D    177 ^?\n"
       "5 105 E    377 M-^?\n",
       "",
       1},
      {"-l -b other way",
       {"-lb", "ctrl", "plain"},
       "1  11 ^I   101 A\n"
       "2 310 M-H  102 B\n"
       "3 211 M-^I 103 C\n"
       "4 177 ^?   104 D\n"
       "5 377 M-^? 105 E\n",
       "",
       1},
      {"-l without -b",
       {"-l", "ctrl", "plain"},
       "1  11 101\n2 310 102\n3 211 103\n4 177 104\n5 377 105\n",
       "",
       1},
  });
}

// The byte number is padded to the digits of the largest number the comparison could reach, judged
// from sizes, skips and limit before reading. Two files of 100 bytes give three columns; with -n
// 9, or a skip of 91 that leaves 9 bytes, one column is enough.
TEST_F(BytecheckCli, Listing) {
  // In octal a, b, c and d are 141 to 144. The three lines are the places where h100b departs from
  // a run of a's.
  std::string listing100 = "  1 141 142\n 10 141 143\n100 141 144\n";
  // With a pipe against /dev/zero no size bounds the count, so the column is 19 wide, the digits
  // of 9223372036854775807, until -n 100 brings it down to 3. The piped strings carry an explicit
  // length because they start with NUL bytes: the first two match /dev/zero and only the third, x
  // or 170, is listed.
  run_table({
      {"two 100-byte files", {"-l", "h100a", "h100b"}, listing100, "", 1},
      {"--verbose", {"--verbose", "h100a", "h100b"}, listing100, "", 1},
      {"-l -l", {"-l", "-l", "h100a", "h100b"}, listing100, "", 1},
      {"listing then EOF", {"-l", "h100a", "h100c"}, listing100, "bytecheck: EOF on h100a\n", 1},
      // Into one stream (2>&1) the listing must come out before the notice.
      {.name = "listing then EOF, one stream",
       .args = {"-l", "h100a", "h100c"},
       .want_out = listing100 + "bytecheck: EOF on h100a\n",
       .want_err = "",
       .want_status = 1,
       .merge_stderr = true},
      {"identical", {"-l", "same1", "same2"}, "", "", 0},
      {"limit narrows the width", {"-l", "-n", "9", "h100a", "h100b"}, "1 141 142\n", "", 1},
      {"pipe without -n",
       {"-l", "-", "/dev/zero"},
       "                  3 170   0\n",
       "bytecheck: EOF on -\n",
       1,
       std::string("\0\0x", 3)},
      {"pipe with -n 100",
       {"-l", "-n", "100", "-", "/dev/zero"},
       "  3 170   0\n",
       "bytecheck: EOF on -\n",
       1,
       std::string("\0\0x", 3)},
      {"skip lowers the width", {"-l", "-i", "91", "h100a", "h100b"}, "9 141 144\n", "", 1},
  });
}

// The limit counts bytes compared, after any skip, and the smallest of several limits applies:
// 100, 6 and 50 give 6, which stops short of the difference at byte 7. Reaching the limit exactly
// at the end of a file is no early end: three bytes under -n 3 are equal, under -n 5 they end too
// soon.
TEST_F(BytecheckCli, LimitsAndSkips) {
  // Each input's skip is the larger of its -i value and its operand. With -i 5 and the operand 16
  // the first file skips 16 but the second only 5, so "tail" meets B's. Positions count from the
  // first byte after the skip: byte 5 becomes 3 after a skip of 2. A skip past the end leaves an
  // empty input, so two such inputs are equal.
  run_table({
      {"-n before the difference", {"-n", "6", "same1", "late"}, "", "", 0},
      {"-n reaching the difference",
       {"-n", "7", "same1", "late"},
       "same1 late differ: char 7, line 2\n",
       "",
       1},
      {"-n 0", {"-n", "0", "first", "same1"}, "", "", 0},
      {"smallest -n wins", {"-n", "100", "-n", "6", "--bytes=50", "same1", "late"}, "", "", 0},
      {"-n past a short file", {"-n", "5", "three", "same1"}, "", "bytecheck: EOF on three\n", 1},
      {"-n within a short file", {"-n", "3", "three", "same1"}, "", "", 0},
      {"-i 0x10 is 16", {"-i", "0x10", "junk1", "junk2"}, "", "", 0},
      {"-i 010 is 8",
       {"-i", "010", "junk1", "junk2"},
       "junk1 junk2 differ: char 1, line 1\n",
       "",
       1},
      {"-i SKIP1:SKIP2", {"--ignore-initial=16:0x10", "junk1", "junk2"}, "", "", 0},
      {"skip operands", {"junk1", "junk2", "16", "16"}, "", "", 0},
      {"larger skip wins", {"-i", "16", "junk1", "junk2", "5"}, "", "", 0},
      {"larger operand skip wins",
       {"-i", "5", "junk1", "junk2", "16"},
       "junk1 junk2 differ: char 1, line 1\n",
       "",
       1},
      {"byte and line count after the skip",
       {"-i", "2", "same1", "after_nl"},
       "same1 after_nl differ: char 3, line 2\n",
       "",
       1},
      {"-n 1kB", {"-n", "1kB", "k1", "k2"}, "", "", 0},
      {"-n 1K", {"-n", "1K", "k1", "k2"}, "k1 k2 differ: char 1024, line 1\n", "", 1},
      {"-n 1KiB", {"-n", "1KiB", "k1", "k2"}, "k1 k2 differ: char 1024, line 1\n", "", 1},
      {"-n K", {"-n", "K", "k1", "k2"}, "k1 k2 differ: char 1024, line 1\n", "", 1},
      {"-n 1023", {"-n", "1023", "k1", "k2"}, "", "", 0},
      {"skip larger than the file",
       {"same1", "h100a", "100", "0"},
       "",
       "bytecheck: EOF on same1\n",
       1},
      {"skips past both ends", {"-i", "100", "same1", "prefix"}, "", "", 0},
      {"largest skip", {"-i", "9223372036854775807", "same1", "first"}, "", "", 0},
      {"skip on a pipe", {"-i", "4:0", "-", "same1"}, "", "", 0, "XXXXabc\ndef\n"},
      {"skip on a pipe, differing",
       {"-i", "0:4", "same1", "-"},
       "same1 - differ: char 6, line 2\n",
       "",
       1,
       "XXXXabc\ndxf\n"},
      {"skip beyond a pipe", {"-", "same1", "100", "0"}, "", "bytecheck: EOF on -\n", 1, "abc"},
      {"skip on a regular stdin",
       {"-i", "1:0", "-", "same1"},
       "- same1 differ: char 1, line 1\n",
       "",
       1,
       "",
       "same1"},
      // Handed over at offset 2, the skip of 1 starts at 3: the same report
      // as -i 3:1 on the file read from its start.
      {.name = "skip on a regular stdin handed over part-way",
       .args = {"-i", "1", "-", "shifted"},
       .want_out = "- shifted differ: char 4, line 1\n",
       .want_err = "",
       .want_status = 1,
       .stdin_path = "xprefix",
       .stdin_offset = 2},
  });
}

// Answers that can be had without comparing bytes, and the cases where such an answer would be
// wrong. The directory rows return 0 although reading a directory fails, so sameness is settled
// first; it only holds when both skips are equal.
TEST_F(BytecheckCli, Shortcuts) {
  // Under -s the sizes may decide, but only as far as skips and limit let them count. xprefix with
  // 8 bytes less 4 matches the 4 bytes of prefix, and -n 4 makes the longer tail of same1
  // irrelevant. One pipe cannot serve two views at different skips, because a byte read for one is
  // gone for the other, so that is trouble with status 2.
  run_table({
      {"same name, never read", {"dir", "dir"}, "", "", 0},
      {"same object, never read", {"dir", "./dir"}, "", "", 0},
      {"same name, different skips",
       {"-i", "0:1", "same1", "same1"},
       "same1 same1 differ: char 1, line 1\n",
       "",
       1},
      {"file against itself on stdin", {"same1", "-"}, "", "", 0, "", "same1"},
      // Both operands share descriptor 0, which is closed once; each reads
      // at a position of its own.
      {"stdin against itself, different skips",
       {"-i", "0:1", "-", "-"},
       "- - differ: char 1, line 1\n",
       "",
       1,
       "",
       "same1"},
      {"stdin against itself, skipping the first",
       {"-i", "1:0", "-", "-"},
       "- - differ: char 1, line 1\n",
       "",
       1,
       "",
       "same1"},
      {.name = "stdin against itself, equal views",
       .args = {"-n", "3", "-i", "0:3", "-", "-"},
       .want_out = "",
       .want_err = "",
       .want_status = 0,
       .stdin_path = "twice"},
      // Both views start from where standard input stood.
      {.name = "stdin against itself, handed over part-way",
       .args = {"-n", "3", "-i", "0:3", "-", "-"},
       .want_out = "",
       .want_err = "",
       .want_status = 0,
       .stdin_path = "xtwice",
       .stdin_offset = 1},
      {"stdin pipe against itself, different skips",
       {"-i", "0:1", "-", "-"},
       "",
       "bytecheck: cannot compare standard input with itself at different skips: it is not a "
       "regular file\n",
       2,
       "aaaa"},
      // Two descriptors on one pipe: the seeks fail on both, which says
      // nothing about where the two views stand.
      {"one pipe under two names, different skips",
       {"-i", "0:1", "-", "/dev/stdin"},
       "",
       "bytecheck: cannot compare - and /dev/stdin at different skips: they read one stream\n",
       2,
       "ab"},
      {"one pipe under two names, equal skips", {"-", "/dev/stdin"}, "", "", 0, "ab"},
      {"-s sizes differ", {"-s", "same1", "prefix"}, "", "", 1},
      {"-s sizes differ beyond -n", {"-s", "-n", "4", "same1", "prefix"}, "", "", 0},
      {"-s sizes after skips", {"-s", "xprefix", "prefix", "4", "0"}, "", "", 0},
      {"-s sizes before skips", {"-s", "xprefix", "prefix"}, "", "", 1},
  });
}

// Output sent to the null device is seen by nobody, so after a first difference the status is
// settled. The -l row with h100c therefore expects no EOF notice, unlike the same operands in
// Listing. An end met before any difference is still announced, as standard error is not
// discarded.
TEST_F(BytecheckCli, NullDeviceOutput) {
  run_table({
      {"difference", {"first", "same1"}, "", "", 1, "", "", "/dev/null"},
      {"difference with -l", {"-l", "h100a", "h100b"}, "", "", 1, "", "", "/dev/null"},
      {"difference then EOF with -l", {"-l", "h100a", "h100c"}, "", "", 1, "", "", "/dev/null"},
      {"EOF before any difference",
       {"prefix", "same1"},
       "",
       "bytecheck: EOF on prefix\n",
       1,
       "",
       "",
       "/dev/null"},
      {"identical", {"same1", "same2"}, "", "", 0, "", "", "/dev/null"},
  });
}

// Writes to /dev/full fail with "No space left on device". A report that could not be delivered
// turns status 1 into 2, and even --help fails; runs with nothing to print keep their usual
// status.
TEST_F(BytecheckCli, FullOutput) {
  std::string full = "bytecheck: standard output: No space left on device\n";
  run_table({
      {"report", {"first", "same1"}, "", full, 2, "", "", "/dev/full"},
      {"listing", {"-l", "h100a", "h100b"}, "", full, 2, "", "", "/dev/full"},
      {"identical prints nothing", {"same1", "same2"}, "", "", 0, "", "", "/dev/full"},
      {"-s prints nothing", {"-s", "first", "same1"}, "", "", 1, "", "", "/dev/full"},
      {"--help", {"--help"}, "", full, 2, "", "", "/dev/full"},
      {"--version", {"--version"}, "", full, 2, "", "", "/dev/full"},
  });
}

// The row naming the locked file twice expects an error, not equality: opening comes before the
// same-name shortcut. Under -s the message is dropped but status 2 remains.
TEST_F(BytecheckCli, UnreadableFile) {
  // Root is not held back by permission bits, so the expected failure would not happen.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  scratch_dir own;
  std::string locked = own.write("locked", "abc\ndef\n");
  // Permissions are removed only after the contents are written.
  chmod(locked.c_str(), 0);
  // Built from the same string that is passed as the operand, since the message repeats the
  // operand as given.
  std::string denied = "bytecheck: " + locked + ": Permission denied\n";
  std::string same1 = *dir / "same1";
  run_table({
      {"unreadable first", {locked, same1}, "", denied, 2},
      {"unreadable second", {same1, locked}, "", denied, 2},
      {"unreadable under -s", {"-s", locked, same1}, "", "", 2},
      {"unreadable, same name", {locked, locked}, "", denied, 2},
  });
}

// Standard input on a terminal, typed ahead into a pty whose slave end the
// test holds open, so the terminal keeps its queued input and never reaches
// its end unless the end-of-file character is typed. Lines arrive one read
// at a time: a difference that has arrived is reported at once, and the
// end-of-file character typed inside a skip ends that input (a terminal
// would wait for a second one if read again). Hang detectors: a run that
// waits for more input is killed by the time limit.
TEST_F(BytecheckCli, TerminalInput) {
  // One terminal session: the characters typed, the arguments, and the expected result. \x04 is
  // the end-of-file character; typed right after a newline it makes a read return nothing, which
  // is how a terminal signals the end.
  struct terminal_case {
    char const *name;
    std::string typed;
    std::vector<std::string> args;
    std::string out, err;
    int status;
  } const cases[] = {
      {"ended by the end-of-file character",
       "abc\ndxf\n\x04",
       {"same1", "-"},
       "same1 - differ: char 6, line 2\n",
       "",
       1},
      {"difference before the end",
       "abc\ndxf\n",
       {"same1", "-"},
       "same1 - differ: char 6, line 2\n",
       "",
       1},
      {"end within the skip",
       "ab\n\x04",
       {"-i", "10:0", "-", "same1"},
       "",
       "bytecheck: EOF on -\n",
       1},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.name);
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave end cannot be opened until it has been granted and unlocked, so these calls come
    // before the open below. A system without ptys skips the whole test.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) GTEST_SKIP() << "no pty";
    // ptsname returns a pointer to a static buffer, so the name is copied at once.
    std::string slave_name = ptsname(master);
    int slave = open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    // The whole input is queued before the program starts, so no second thread has to type. A
    // short write would change the case, hence the check of the full length.
    ASSERT_EQ(write(master, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    run_options o;
    o.args = c.args;
    o.argv0 = "bytecheck";
    o.cwd = dir->path();
    // The program's standard input is opened from the slave's name, so it reads a real terminal.
    o.stdin_path = slave_name;
    o.env = {"LC_ALL=C"};
    o.timeout_seconds = 20;
    run_result r = run_program("bytecheck", o);
    // Checked apart from the output so that a hang is reported as one.
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    // Both ends stay open until the run is over. Closing the master earlier would hang up the
    // terminal and end the input by another route than the one under test.
    close(slave);
    close(master);
  }
}

// Standard input a pipe whose writer stays open, as in (printf kkk?; sleep
// 60) | bytecheck - k1: the difference that has arrived is reported at
// once. A hang detector: a run that waits for the writer is killed by the
// time limit.
TEST_F(BytecheckCli, PipeDifferenceBeforeTheWriterEnds) {
  scratch_dir pipes;
  std::string fifo = pipes / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened for both directions: no wait for a reader, and the pipe keeps a
  // writer for as long as the test holds it.
  int fd = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Four bytes fit in the pipe's buffer, so this returns although nothing reads yet. The first
  // three match the k's of k1 and the fourth does not, hence char 4 in the report.
  ASSERT_EQ(write(fd, "kkk?", 4), 4);
  run_options o;
  o.args = {"-", "k1"};
  o.argv0 = "bytecheck";
  o.cwd = dir->path();
  o.stdin_path = fifo;
  o.env = {"LC_ALL=C"};
  o.timeout_seconds = 20;
  run_result r = run_program("bytecheck", o);
  // Closed only after the run: this descriptor is the writer that stays open, and closing it
  // sooner would give the program the end of input it must not depend on.
  close(fd);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.out, "- k1 differ: char 4, line 1\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

// Named pipes as operands, their writers started beside bytecheck by a
// shell. A writer that opens the second pipe before the first must not
// leave both sides waiting for each other, and a writer that comes late is
// waited for rather than taken for an empty input. Hang detectors: a run
// that waits for ever is killed by the time limit.
TEST_F(BytecheckCli, NamedPipeOperands) {
  // One order of opening and writing by the other side. Opening a named pipe for writing waits
  // until a reader has it open, so "exec 4>p2 3>p1" stays at p2 until the program opens p2; a
  // program that waited on p1 first would never get there.
  struct pipe_case {
    char const *name;
    std::string writer;  // shell commands writing to p1 and p2
    std::string out, err;
    int status;
  } const cases[] = {
      {"the second opened first", "exec 4>p2 3>p1; printf abc >&3; printf abc >&4", "", "", 0},
      {"the second opened first, differing", "exec 4>p2 3>p1; printf abc >&3; printf abX >&4",
       "p1 p2 differ: char 3, line 1\n", "", 1},
      {"a writer that comes late", "sleep 1; exec 3>p1 4>p2; printf abc >&3; printf abc >&4", "",
       "", 0},
      {"a writer that writes nothing", "sleep 1; exec 3>p1 4>p2; printf abc >&4", "",
       "bytecheck: EOF on p1\n", 1},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.name);
    // New pipes for each case, so no writer or data left from one case can reach the next.
    scratch_dir pipes;
    ASSERT_EQ(mkfifo((pipes / "p1").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((pipes / "p2").c_str(), 0600), 0);
    run_options o;
    // The writer runs in a background subshell while exec replaces the shell with the program, so
    // the status and output collected are the program's own. "exec -a" sets the name used in
    // messages, which argv0 does in the other tests.
    o.args = {"-c", "(" + c.writer + ") & exec -a bytecheck " + bin_path("bytecheck") + " p1 p2"};
    o.cwd = pipes.path();
    o.env = cli_env;
    o.timeout_seconds = 20;
    // Bash by name, because exec -a is not part of the POSIX shell.
    run_result r = run_program("/bin/bash", o);
    EXPECT_FALSE(r.timed_out);
    expect_run(r, c.out, c.err, c.status);
  }
}

// Files made as they are read (process information) report a size of 0,
// which says nothing of their contents: -s must read them, and the -l
// columns are as wide as the byte numbers the other file allows.
TEST_F(BytecheckCli, PseudoFiles) {
  // Made by the kernel when read, and stable between reads, so a copy taken now can be compared
  // with it later.
  std::string const source = "/proc/version";
  std::string text;
  {
    // Read to the end in pieces, since the reported size of 0 gives no length to allocate or to
    // expect.
    FILE *f = fopen(source.c_str(), "r");
    if (!f) GTEST_SKIP() << source << " is not readable";
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    fclose(f);
  }
  // The changed byte is number 12, so the text must be longer than that; 20 bytes also make the
  // byte column at least two digits wide.
  if (text.size() < 20) GTEST_SKIP() << source << " is shorter than the test needs";
  scratch_dir own;
  std::string copy = own.write("copy", text);
  std::string changed = text;
  // Index 11 is byte 12. Flipping the lowest bit gives a different value whatever the byte was.
  changed[11] ^= 1;
  std::string changed_path = own.write("changed", changed);
  // The inner to_string writes the length and the outer one the number of its digits: a text of
  // 150 bytes gives "3".
  std::string width = std::to_string(std::to_string(text.size()).size());
  char line[64];
  // The width becomes part of the format. For 150 bytes it is "%3d %3o %3o\n", so byte 12 is
  // printed as " 12". The casts keep bytes above 0x7f from being sign-extended into long octal
  // numbers.
  snprintf(line, sizeof line, ("%" + width + "d %3o %3o\n").c_str(), 12,
           static_cast<unsigned char>(text[11]), static_cast<unsigned char>(changed[11]));
  // Were the size of 0 believed, the first two rows would come out as different under -s without a
  // byte being read. Both operand orders are run because the size may be looked at on either side.
  run_table({
      {"-s with equal contents", {"-s", source, copy}, "", "", 0},
      {"-s with equal contents, the copy first", {"-s", copy, source}, "", "", 0},
      {"-s with a differing byte", {"-s", source, changed_path}, "", "", 1},
      {"-l", {"-l", source, changed_path}, line, "", 1},
  });
}

// Standard output is not open at all when the program starts. As with a full device, only a run
// that has something to print fails, with status 2; equal files and -s never need the descriptor.
// The {} before the final true fills env, so that true lands in close_stdout.
TEST_F(BytecheckCli, ClosedOutput) {
  std::string bad = "bytecheck: standard output: Bad file descriptor\n";
  run_table({
      {"report", {"first", "same1"}, "", bad, 2, "", "", "", {}, true},
      {"listing", {"-l", "h100a", "h100b"}, "", bad, 2, "", "", "", {}, true},
      {"identical", {"same1", "same2"}, "", "", 0, "", "", "", {}, true},
      {"-s", {"-s", "first", "same1"}, "", "", 1, "", "", "", {}, true},
  });
}

// Failures to open are silent under -s, yet a directory, which opens and then cannot be read, is
// still named there. Status is 2 in both cases.
TEST_F(BytecheckCli, BadInput) {
  // /dev/zero never ends, so it is the regular file of 100 zeros that ends first, in either order.
  // Under -n 100 the limit comes before that end and the two are equal.
  run_table({
      {"missing first",
       {"missing", "same1"},
       "",
       "bytecheck: missing: No such file or directory\n",
       2},
      {"missing second",
       {"same1", "missing"},
       "",
       "bytecheck: missing: No such file or directory\n",
       2},
      {"missing under -s", {"-s", "missing", "same1"}, "", "", 2},
      {"directory first", {"dir", "same1"}, "", "bytecheck: dir: Is a directory\n", 2},
      {"directory second", {"same1", "dir"}, "", "bytecheck: dir: Is a directory\n", 2},
      {"directory under -s", {"-s", "same1", "dir"}, "", "bytecheck: dir: Is a directory\n", 2},
      {"directory with -l", {"-l", "dir", "same1"}, "", "bytecheck: dir: Is a directory\n", 2},
      {"/dev/zero against zeros", {"/dev/zero", "zeros"}, "", "bytecheck: EOF on zeros\n", 1},
      {"zeros against /dev/zero", {"zeros", "/dev/zero"}, "", "bytecheck: EOF on zeros\n", 1},
      {"zeros against /dev/zero within -n", {"-n", "100", "zeros", "/dev/zero"}, "", "", 0},
      {"/dev/zero against text",
       {"/dev/zero", "same1"},
       "/dev/zero same1 differ: char 1, line 1\n",
       "",
       1},
      {"-s /dev/zero against zeros", {"-s", "/dev/zero", "zeros"}, "", "", 1},
      {"/dev/null against empty", {"/dev/null", "empty1"}, "", "", 0},
  });
}

// A usage error prints nothing on standard output, gives its message followed by the hint, and
// returns 2. The operands a and b of the "extra operand" row do not exist, so the command line is
// checked before any file is opened. The rows near the end that expect listings or reports pin how
// options are recognised instead.
TEST_F(BytecheckCli, UsageErrors) {
  // -i splits at its first colon, so "1:2:3" complains of "2:3" and "5:" of an empty value, while
  // a skip operand is not split and "1:2" is refused whole. 8E is 8 times 2^60, or 2^63, one more
  // than the largest skip. "--" lets "-1" through as an operand. Under POSIXLY_CORRECT options end
  // at the first operand, so "-b" is taken for a skip.
  run_table({
      {"no operand", {}, "", "bytecheck: missing operand after 'bytecheck'\n" + try_line, 2},
      {"options only", {"-l"}, "", "bytecheck: missing operand after '-l'\n" + try_line, 2},
      {"extra operand",
       {"a", "b", "1", "2", "3"},
       "",
       "bytecheck: extra operand '3'\n" + try_line,
       2},
      {"-n 1Z",
       {"-n", "1Z", "same1", "same2"},
       "",
       "bytecheck: invalid --bytes value '1Z'\n" + try_line,
       2},
      {"-n -1",
       {"-n", "-1", "same1", "same2"},
       "",
       "bytecheck: invalid --bytes value '-1'\n" + try_line,
       2},
      {"-n 1x",
       {"-n", "1x", "same1", "same2"},
       "",
       "bytecheck: invalid --bytes value '1x'\n" + try_line,
       2},
      {"-n empty",
       {"--bytes=", "same1", "same2"},
       "",
       "bytecheck: invalid --bytes value ''\n" + try_line,
       2},
      {"-i 5:",
       {"-i", "5:", "same1", "same2"},
       "",
       "bytecheck: invalid --ignore-initial value ''\n" + try_line,
       2},
      {"-i 1x",
       {"-i", "1x", "same1", "same2"},
       "",
       "bytecheck: invalid --ignore-initial value '1x'\n" + try_line,
       2},
      {"-i 1:2:3",
       {"-i", "1:2:3", "same1", "same2"},
       "",
       "bytecheck: invalid --ignore-initial value '2:3'\n" + try_line,
       2},
      {"-i 2^63",
       {"-i", "9223372036854775808", "same1", "same2"},
       "",
       "bytecheck: invalid --ignore-initial value '9223372036854775808'\n" + try_line,
       2},
      {"-i 8E",
       {"-i", "8E", "same1", "same2"},
       "",
       "bytecheck: invalid --ignore-initial value '8E'\n" + try_line,
       2},
      {"skip operand with a colon",
       {"same1", "same2", "1:2"},
       "",
       "bytecheck: invalid --ignore-initial value '1:2'\n" + try_line,
       2},
      {"second skip operand",
       {"--", "same1", "same2", "1", "-1"},
       "",
       "bytecheck: invalid --ignore-initial value '-1'\n" + try_line,
       2},
      {"-l -s",
       {"-l", "-s", "same1", "same2"},
       "",
       "bytecheck: options -l and -s are incompatible\n" + try_line,
       2},
      {"-s -l",
       {"-s", "-l", "same1", "same2"},
       "",
       "bytecheck: options -l and -s are incompatible\n" + try_line,
       2},
      {"--silent --verbose",
       {"--silent", "--verbose", "same1", "same2"},
       "",
       "bytecheck: options -l and -s are incompatible\n" + try_line,
       2},
      {"unknown option",
       {"-x", "same1", "same2"},
       "",
       "bytecheck: invalid option -- 'x'\n" + try_line,
       2},
      {"unknown long option",
       {"--frob", "same1", "same2"},
       "",
       "bytecheck: unrecognized option '--frob'\n" + try_line,
       2},
      {"missing argument",
       {"same1", "same2", "--bytes"},
       "",
       "bytecheck: option '--bytes' requires an argument\n" + try_line,
       2},
      {"abbreviated long option",
       {"--verb", "h100a", "h100b"},
       "  1 141 142\n 10 141 143\n100 141 144\n",
       "",
       1},
      {"options after operands",
       {"first", "same1", "-b"},
       "first same1 differ: byte 1, line 1 is 170 x 141 a\n",
       "",
       1},
      {"no options after operands under POSIXLY_CORRECT",
       {"first", "same1", "-b"},
       "",
       "bytecheck: invalid --ignore-initial value '-b'\n" + try_line,
       2,
       "",
       "",
       "",
       {"POSIXLY_CORRECT=1"}},
  });
}

TEST_F(BytecheckCli, HelpAndVersion) {
  // Compared in full, so a change to an option or to its wording must be made here as well.
  std::string help =
      "Usage: bytecheck [OPTION]... FILE1 [FILE2 [SKIP1 [SKIP2]]]\n"
      "Compare two files byte by byte.\n"
      "\n"
      "The optional SKIP1 and SKIP2 specify the number of bytes to skip\n"
      "at the beginning of each file (zero by default).\n"
      "\n"
      "Mandatory arguments to long options are mandatory for short options too.\n"
      "  -b, --print-bytes          print differing bytes\n"
      "  -i, --ignore-initial=SKIP         skip first SKIP bytes of both inputs\n"
      "  -i, --ignore-initial=SKIP1:SKIP2  skip first SKIP1 bytes of FILE1 and\n"
      "                                      first SKIP2 bytes of FILE2\n"
      "  -l, --verbose              output byte numbers and differing byte values\n"
      "  -n, --bytes=LIMIT          compare at most LIMIT bytes\n"
      "  -s, --quiet, --silent      suppress all normal output\n"
      "      --help                 display this help and exit\n"
      "  -v, --version              output version information and exit\n"
      "\n"
      "SKIP values may be followed by the following multiplicative suffixes:\n"
      "kB 1000, K 1024, MB 1,000,000, M 1,048,576,\n"
      "GB 1,000,000,000, G 1,073,741,824, and so on for T, P, E, Z, Y.\n"
      "\n"
      "If a FILE is '-' or missing, read standard input.\n"
      "Exit status is 0 if inputs are the same, 1 if different, 2 if trouble.\n"
      "\n"
      "Report bugs to: bugs@linewright.invalid\n"
      "Linewright home page: <https://linewright.invalid/>\n"
      "General help using Linewright software: <https://linewright.invalid/help/>\n";
  // The second row puts an operand before --help and a missing file after it: help is printed with
  // status 0, and no file is opened.
  run_table({
      {"--help", {"--help"}, help, "", 0},
      {"--help wins over operands", {"same1", "--help", "missing"}, help, "", 0},
  });
}

// The copyright and licence lines belong to the shared version text; this
// program supplies the name line and its two authors.
TEST_F(BytecheckCli, Version) {
  // "--vers" is long enough to be told from --verbose, which "--ver" would not be. The missing
  // operand shows that the files are left alone.
  for (char const *option : {"--version", "-v", "--vers"}) {
    run_options o;
    o.args = {option, "same1", "missing"};
    o.argv0 = "bytecheck";
    o.cwd = dir->path();
    run_result r = run_program("bytecheck", o);
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_EQ(r.err, "") << option;
    std::vector<std::string> lines;
    // Collects only lines ended by a newline; an unfinished last piece would be lost here, which
    // is why the final character is checked at the end of the loop.
    for (size_t start = 0, nl; (nl = r.out.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(r.out.substr(start, nl - start));
    // An ASSERT, because the checks below index into lines and would read past its end if there
    // were fewer. It prints the whole output to show what came instead.
    ASSERT_EQ(lines.size(), 7u) << r.out;
    EXPECT_EQ(lines[0], "bytecheck (Linewright) 3.3");
    // rfind with position 0 can only match at the start, so this tests for a prefix and leaves the
    // rest of the line free.
    EXPECT_EQ(lines[1].rfind("Copyright ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "Written by Mira Castellan and Jonas Edelby.");
    EXPECT_EQ(r.out.back(), '\n');
  }
}

}  // namespace
