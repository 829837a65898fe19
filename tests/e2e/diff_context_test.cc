// diff -c and -u end to end: hunk grouping, ranges, function lines, the
// missing-newline marker and the two-line file header with its time stamps.
// File times are fixed by the test and shown in a fixed time zone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// Modification times of the two sides unless a case says otherwise.
constexpr long long time0_sec = 1700000000, time0_nsec = 123456789;  // 2023-11-14 22:13:20 UTC
// The 42 nanoseconds have to come out as nine digits, .000000042, so the second header line also
// checks the zero padding that the first time's full fraction cannot show.
constexpr long long time1_sec = 1700003600, time1_nsec = 42;         // an hour later

// Headers for files "a" and "b" with those times, in TZ=UTC0 and the C locale.
std::string const uh =
    "--- a\t2023-11-14 22:13:20.123456789 +0000\n"
    "+++ b\t2023-11-14 23:13:20.000000042 +0000\n";
// In the C locale the context style prints no fraction and no zone. Its second line starts with
// "---", just as the first line of the unified style does, so only the first header line tells the
// styles apart.
std::string const ch =
    "*** a\tTue Nov 14 22:13:20 2023\n"
    "--- b\tTue Nov 14 23:13:20 2023\n";
// Fifteen asterisks and a newline open each context hunk. When a function line follows them, the
// newline has to go, which is why one case below takes substr(0, 15).
std::string const stars = "***************\n";

// Sets the access time along with the modification time, at full nanosecond precision, and returns
// false when the call fails. Success does not prove that the file system kept the exact value, so
// a test with an extreme time has to read it back.
bool set_mtime(std::string const &path, long long sec, long long nsec) {
  struct timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(sec);
  times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(nsec);
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Writes the pair into DIR with the given times and runs diff ARGS NAME0 NAME1
// there.
run_result run_pair(scratch_dir const &dir, std::vector<std::string> args, std::string const &text0,
                    std::string const &text1, std::vector<std::string> env = {},
                    std::string const &name0 = "a", std::string const &name1 = "b",
                    long long sec0 = time0_sec, long long nsec0 = time0_nsec) {
  // The write comes before the time is set, because writing a file gives it the current time. The
  // path that write() returns goes straight to set_mtime.
  set_mtime(dir.write(name0, text0), sec0, nsec0);
  // The second side has fixed times and no parameter for them, so expected text can rely on its
  // header line whatever a case does to the first side.
  set_mtime(dir.write(name1, text1), time1_sec, time1_nsec);
  run_options o;
  o.args = std::move(args);
  // The names are relative and follow the options. With the scratch directory as working
  // directory, the headers then show plain "a" and "b" and not a path that changes from run to
  // run.
  o.args.push_back(name0);
  o.args.push_back(name1);
  o.cwd = dir.path();
  // The defaults go in first and the entries of the case after them. Cases that pass TZ=EST5 or
  // another LC_ALL rely on the later entry for a variable taking effect.
  o.env = {"TZ=UTC0", "LC_ALL=C"};
  for (auto const &e : env) o.env.push_back(e);
  return run_program("diff", o);
}

// One run of diff in either format. The two texts become files a and b with the default times, and
// the expected output is matched byte for byte.
struct format_case {
  char const *name;
  std::vector<std::string> args;
  std::string text0, text1;
  // Holds the whole of standard output, so a case that expects hunks begins this string with uh or
  // ch. An empty string means that not even the two header lines may appear.
  std::string out;  // the header is not included: it is prepended by style
  int status;
};

// Each case gets its own scratch directory, so no file is left over from the case before. The
// checks are EXPECT and not ASSERT, so a failing case reports its name and the rest still run.
void run_cases(std::vector<format_case> const &cases) {
  for (auto const &c : cases) {
    scratch_dir dir;
    run_result r = run_pair(dir, c.args, c.text0, c.text1);
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

std::string const w0 = "a\nb\nc\nd\ne\n";
std::string const w1 = "a\nx\nc\nd\ne\nf\n";

TEST(DiffContext, WorkedExample) {
  std::string const u1 = uh + "@@ -1,3 +1,3 @@\n a\n-b\n+x\n c\n@@ -5 +5,2 @@\n e\n+f\n";
  std::string const u3 = uh + "@@ -1,5 +1,6 @@\n a\n-b\n+x\n c\n d\n e\n+f\n";
  // Replaced lines carry "!" in both halves, while a pure insertion carries "+". The second hunk
  // removes nothing from the old side, so its old half is just the range line "*** 5 ****" with no
  // text below it.
  std::string const c1 = ch + stars + "*** 1,3 ****\n  a\n! b\n  c\n--- 1,3 ----\n  a\n! x\n  c\n" +
                         stars + "*** 5 ****\n--- 5,6 ----\n  e\n+ f\n";
  // Here the insertion shares a hunk with a replacement. The old half must therefore be printed,
  // though the inserted f has no counterpart in it and shows up in the new half alone.
  std::string const c3 = ch + stars + "*** 1,5 ****\n  a\n! b\n  c\n  d\n  e\n" +
                         "--- 1,6 ----\n  a\n! x\n  c\n  d\n  e\n+ f\n";
  // The huge context values guard the arithmetic. 4611686018427387904 is 2^62, so doubling it to
  // decide whether hunks join gives 2^63, one more than a signed 64-bit integer holds. The
  // twenty-digit value does not fit in 64 bits at all. Each must act as "more than the file has"
  // and give the same single hunk as three lines of context.
  run_cases({
      {"unified, one line", {"-U1"}, w0, w1, u1, 1},
      {"unified, default three", {"-u"}, w0, w1, u3, 1},
      {"unified, digit option", {"-1", "-u"}, w0, w1, u1, 1},
      {"context, one line", {"-C1"}, w0, w1, c1, 1},
      {"context, default three", {"-c"}, w0, w1, c3, 1},
      {"unified, context capped at the largest line number",
       {"-U", "99999999999999999999"},
       w0,
       w1,
       u3,
       1},
      {"unified, context just past the doubling limit",
       {"-U", "4611686018427387904"},
       w0,
       w1,
       u3,
       1},
      {"context, largest context", {"-C", "9223372036854775807"}, w0, w1, c3, 1},
      {"identical files print nothing", {"-u"}, w0, w0, "", 0},
  });
}

TEST(DiffContext, Ranges) {
  std::string const abcd = "a\nb\nc\nd\n";
  // Joining is decided by the unchanged gap against twice the context. With -U1, the two lines b
  // and c between the changes equal 2 x 1 and the hunks merge. With -U0, a gap of one line already
  // exceeds 0 and they stay apart. Widening is clipped at both ends of the file: -U2 around an
  // insertion at the top finds context only below it, giving "-1,2 +1,3".
  run_cases({
      {"unified insertion at the top, no context",
       {"-U0"},
       "a\nb\n",
       "x\ny\na\nb\n",
       uh + "@@ -0,0 +1,2 @@\n+x\n+y\n",
       1},
      {"context insertion at the top, no context",
       {"-C0"},
       "a\nb\n",
       "x\ny\na\nb\n",
       ch + stars + "*** 0 ****\n--- 1,2 ----\n+ x\n+ y\n",
       1},
      {"unified widening stops at the first line",
       {"-U2"},
       abcd,
       "x\n" + abcd,
       uh + "@@ -1,2 +1,3 @@\n+x\n a\n b\n",
       1},
      {"unified widening stops at the last line",
       {"-U2"},
       abcd,
       abcd + "x\n",
       uh + "@@ -3,2 +3,3 @@\n c\n d\n+x\n",
       1},
      {"unified pure deletion, no context",
       {"-U0"},
       abcd,
       "a\nd\n",
       uh + "@@ -2,2 +1,0 @@\n-b\n-c\n",
       1},
      {"context pure deletion, no context",
       {"-C0"},
       abcd,
       "a\nd\n",
       ch + stars + "*** 2,3 ****\n- b\n- c\n--- 1 ----\n",
       1},
      {"unified deletion of everything", {"-u"}, "a\nb\n", "", uh + "@@ -1,2 +0,0 @@\n-a\n-b\n", 1},
      {"unified one-line ranges", {"-U0"}, abcd, "a\nB\nc\nd\n", uh + "@@ -2 +2 @@\n-b\n+B\n", 1},
      {"context hunk that only inserts",
       {"-C1"},
       "a\nb\nc\n",
       "a\nb\nx\nc\n",
       ch + stars + "*** 2,3 ****\n--- 2,4 ----\n  b\n+ x\n  c\n",
       1},
      {"context hunk that only deletes",
       {"-C1"},
       "a\nb\nx\nc\n",
       "a\nb\nc\n",
       ch + stars + "*** 2,4 ****\n  b\n- x\n  c\n--- 2,3 ----\n",
       1},
      {"context and unified share a hunk across 2 x context lines",
       {"-U1"},
       "a\nb\nc\nd\n",
       "A\nb\nc\nD\n",
       uh + "@@ -1,4 +1,4 @@\n-a\n+A\n b\n c\n-d\n+D\n",
       1},
      {"no context: every change its own hunk",
       {"-U0"},
       "a\nb\nc\n",
       "A\nb\nC\n",
       uh + "@@ -1 +1 @@\n-a\n+A\n@@ -3 +3 @@\n-c\n+C\n",
       1},
  });
}

TEST(DiffContext, MissingNewlineAndFlags) {
  // The marker follows the line it is about, and that line is printed with a newline of its own
  // first. This keeps the marker at the start of an output line.
  std::string const marker = "\\ No newline at end of file\n";
  // A final "b" without a newline differs from "b" with one, so adding the newline shows as -b,
  // marker, +b. If both last lines lack it and are equal, one context line and one marker do for
  // both. The flags meet on empty lines: -T alone prints an empty unified context line as a bare
  // tab, --suppress-blank-empty reduces it to nothing, and an empty deleted line is "-" without
  // the tab. In context format -T puts the tab after the flag, so a context line starts with a
  // space and a tab.
  run_cases({
      {"unified, both last lines without newline",
       {"-u"},
       "a\nb",
       "a\nc",
       uh + "@@ -1,2 +1,2 @@\n a\n-b\n" + marker + "+c\n" + marker,
       1},
      {"context, both last lines without newline",
       {"-c"},
       "a\nb",
       "a\nc",
       ch + stars + "*** 1,2 ****\n  a\n! b\n" + marker + "--- 1,2 ----\n  a\n! c\n" + marker,
       1},
      {"unified, a newline added at the end",
       {"-u"},
       "a\nb",
       "a\nb\n",
       uh + "@@ -1,2 +1,2 @@\n a\n-b\n" + marker + "+b\n",
       1},
      {"unified, an unchanged last line without newline",
       {"-u"},
       "a\nb\nc",
       "A\nb\nc",
       uh + "@@ -1,3 +1,3 @@\n-a\n+A\n b\n c\n" + marker,
       1},
      {"unified --initial-tab",
       {"-u", "-T"},
       "a\n\nb\n",
       "a\n\nc\n",
       uh + "@@ -1,3 +1,3 @@\n\ta\n\t\n-\tb\n+\tc\n",
       1},
      {"unified --suppress-blank-empty",
       {"-u", "--suppress-blank-empty"},
       "\na\n\n",
       "\nb\n",
       uh + "@@ -1,3 +1,2 @@\n\n-a\n-\n+b\n",
       1},
      {"unified --suppress-blank-empty with --initial-tab",
       {"-u", "-T", "--suppress-blank-empty"},
       "\na\n\n",
       "\nb\n",
       uh + "@@ -1,3 +1,2 @@\n\n-\ta\n-\n+\tb\n",
       1},
      {"context --initial-tab",
       {"-c", "-T"},
       "a\nb\n",
       "a\nc\n",
       ch + stars + "*** 1,2 ****\n \ta\n!\tb\n--- 1,2 ----\n \ta\n!\tc\n",
       1},
      {"context --suppress-blank-empty",
       {"-c", "--suppress-blank-empty"},
       "\na\n",
       "\nb\n",
       ch + stars + "*** 1,2 ****\n\n! a\n--- 1,2 ----\n\n! b\n",
       1},
      // --strip-trailing-cr takes a lone final carriage return and leaves an
      // empty last line without a newline, which still gets the marker.
      {"unified, empty last line without newline deleted",
       {"-u", "--strip-trailing-cr"},
       "a\n\r",
       "b\n",
       uh + "@@ -1,2 +1 @@\n-a\n-\n" + marker + "+b\n",
       1},
      {"unified, empty last line without newline inserted",
       {"-u", "--strip-trailing-cr"},
       "b\n",
       "a\n\r",
       uh + "@@ -1 +1,2 @@\n-b\n+a\n+\n" + marker,
       1},
      {"unified, empty last line without newline unchanged",
       {"-u", "--strip-trailing-cr"},
       "x\n\r",
       "y\n\r",
       uh + "@@ -1,2 +1,2 @@\n-x\n+y\n \n" + marker,
       1},
      {"unified, file of a lone carriage return",
       {"-u", "--strip-trailing-cr"},
       "\r",
       "b\n",
       uh + "@@ -1 +1 @@\n-\n" + marker + "+b\n",
       1},
      {"context, empty last line without newline deleted",
       {"-c", "--strip-trailing-cr"},
       "a\n\r",
       "b\n",
       ch + stars + "*** 1,2 ****\n! a\n! \n" + marker + "--- 1 ----\n! b\n",
       1},
      {"context, empty last line without newline inserted",
       {"-c", "--strip-trailing-cr"},
       "b\n",
       "a\n\r",
       ch + stars + "*** 1 ****\n! b\n--- 1,2 ----\n! a\n! \n" + marker,
       1},
      {"context, file of a lone carriage return",
       {"-c", "--strip-trailing-cr"},
       "\r",
       "b\n",
       ch + stars + "*** 1 ****\n! \n" + marker + "--- 1 ----\n! b\n",
       1},
  });
}

TEST(DiffContext, FunctionLines) {
  std::string const f0 =
      "  # top\n  aa\nint f(void)\n{\n  one\n  two\n  three\n  four\n  five\n  six\n  seven\n}\n";
  std::string const f1 =
      "  # top\n  AA\nint f(void)\n{\n  one\n  TWO\n  three\n  four\n  five\n  six\n  SEVEN\n}\n";
  std::string body;
  for (int i = 0; i < 20; i++) body += "  line " + std::to_string(i) + "\n";
  run_cases({
      {"unified: none before the first hunk, then found, then repeated",
       {"-U1", "-p"},
       f0,
       f1,
       uh + "@@ -1,3 +1,3 @@\n   # top\n-  aa\n+  AA\n int f(void)\n" +
           "@@ -5,3 +5,3 @@ int f(void)\n   one\n-  two\n+  TWO\n   three\n" +
           "@@ -10,3 +10,3 @@ int f(void)\n   six\n-  seven\n+  SEVEN\n }\n",
       1},
      {"context: none before the first hunk, then found, then repeated",
       {"-C1", "-p"},
       f0,
       f1,
       ch + stars + "*** 1,3 ****\n    # top\n!   aa\n  int f(void)\n" +
           "--- 1,3 ----\n    # top\n!   AA\n  int f(void)\n" +
           "*************** int f(void)\n*** 5,7 ****\n    one\n!   two\n    three\n" +
           "--- 5,7 ----\n    one\n!   TWO\n    three\n" +
           "*************** int f(void)\n*** 10,12 ****\n    six\n!   seven\n  }\n" +
           "--- 10,12 ----\n    six\n!   SEVEN\n  }\n",
       1},
      {"-p alone selects the context format with three lines",
       {"-p"},
       "int g()\n" + body,
       "int g()\n" + body + "  end\n",
       ch + stars.substr(0, 15) + " int g()\n*** 19,21 ****\n--- 19,22 ----\n" +
           "    line 17\n    line 18\n    line 19\n+   end\n",
       1},
      {"function line far back in the common prefix",
       {"-U1", "-p"},
       "int main()\n" + body + "x\n",
       "int main()\n" + body + "y\n",
       uh + "@@ -21,2 +21,2 @@ int main()\n   line 19\n-x\n+y\n",
       1},
      {"long function line cut to 40 bytes, then trimmed",
       {"-U0", "-p"},
       "void long_function_name_for_cutting     (int x)\n  body\n",
       "void long_function_name_for_cutting     (int x)\n  BODY\n",
       uh + "@@ -2 +2 @@ void long_function_name_for_cutting\n-  body\n+  BODY\n",
       1},
      {"function line cut at exactly 40 bytes",
       {"-U0", "-p"},
       "int a_function_name_well_past_forty_bytes_in_length(void)\n  a\n",
       "int a_function_name_well_past_forty_bytes_in_length(void)\n  b\n",
       uh + "@@ -2 +2 @@ int a_function_name_well_past_forty_byte\n-  a\n+  b\n",
       1},
      {"trailing white space of a short function line dropped",
       {"-U0", "-p"},
       "int g()  \t\n  a\n",
       "int g()  \t\n  b\n",
       uh + "@@ -2 +2 @@ int g()\n-  a\n+  b\n",
       1},
      {"-F pattern, leading white space skipped",
       {"-U0", "-F", "^ *def "},
       "class K:\n    def   method(self):\n        x = 1\n",
       "class K:\n    def   method(self):\n        x = 2\n",
       uh + "@@ -3 +3 @@ def   method(self):\n-        x = 1\n+        x = 2\n",
       1},
      {"-F pattern that never matches",
       {"-U0", "-F", "^nothing"},
       "a\nb\n",
       "a\nc\n",
       uh + "@@ -2 +2 @@\n-b\n+c\n",
       1},
      {"two -F patterns joined",
       {"-U0", "-F", "^alpha", "-F", "^beta"},
       "alpha\n x\nbeta\n y\n",
       "alpha\n X\nbeta\n Y\n",
       uh + "@@ -2 +2 @@ alpha\n- x\n+ X\n@@ -4 +4 @@ beta\n- y\n+ Y\n",
       1},
  });
}

// Whether an ignorable change is shown depends on its distance from a real one, and the test for
// it is stricter than the one that joins two real changes: the gap must be smaller than the
// context, not at most twice as large.
TEST(DiffContext, IgnorableChanges) {
  std::string const b0 = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";
  // A blank line inserted after 5: three unchanged lines from each real change.
  std::string const b1 = "1\ntwo\n3\n4\n5\n\n6\n7\n8\nnine\n10\n";
  // A blank line inserted after 3: one unchanged line from the first change.
  std::string const b2 = "1\ntwo\n3\n\n4\n5\n6\n7\n8\nnine\n10\n";
  // In b1 the blank line is three lines from both real changes, so with three lines of context it
  // stays out, yet it still counts in the numbering: the second hunk is "-6,5 +7,5". In b2 it is
  // one line from the first change and prints as "+". When every change is ignorable there is no
  // header and the status is 0. For -I, one line that does not match makes its whole change count,
  // so "#1" is shown along with "a".
  run_cases({
      {"blank-only change apart, one line of context",
       {"-U1", "-B"},
       b0,
       b1,
       uh + "@@ -1,3 +1,3 @@\n 1\n-2\n+two\n 3\n@@ -8,3 +9,3 @@\n 8\n-9\n+nine\n 10\n",
       1},
      {"blank-only change exactly context lines away stays out",
       {"-u", "-B"},
       b0,
       b1,
       uh + "@@ -1,5 +1,5 @@\n 1\n-2\n+two\n 3\n 4\n 5\n" +
           "@@ -6,5 +7,5 @@\n 6\n 7\n 8\n-9\n+nine\n 10\n",
       1},
      {"without -B the same changes form one hunk",
       {"-u"},
       b0,
       b1,
       uh + "@@ -1,10 +1,11 @@\n 1\n-2\n+two\n 3\n 4\n 5\n+\n 6\n 7\n 8\n-9\n+nine\n 10\n",
       1},
      {"blank-only change closer than context joins and is shown",
       {"-u", "-B"},
       b0,
       b2,
       uh + "@@ -1,6 +1,7 @@\n 1\n-2\n+two\n 3\n+\n 4\n 5\n 6\n" +
           "@@ -6,5 +7,5 @@\n 6\n 7\n 8\n-9\n+nine\n 10\n",
       1},
      {"only blank-line changes: no header, nothing", {"-u", "-B"}, "a\nb\n", "a\n\nb\n\n", "", 0},
      {"only blank-line changes, context format", {"-c", "-B"}, "a\nb\n", "\na\nb\n", "", 0},
      {"-I makes a matching change ignorable",
       {"-U0", "-I", "^#"},
       "#1\nk\na\n",
       "#2\nk\nb\n",
       uh + "@@ -3 +3 @@\n-a\n+b\n",
       1},
      {"a hunk with one unignorable line is shown whole",
       {"-U0", "-I", "^#"},
       "#1\na\n",
       "#2\nb\n",
       uh + "@@ -1,2 +1,2 @@\n-#1\n-a\n+#2\n+b\n",
       1},
  });
}

// A case for the two header lines alone. The file contents are the same each time, so the hunk
// below the header and the exit status 1 need no fields here.
struct header_case {
  char const *name;
  std::vector<std::string> args;
  // Added after the default environment. The bare entry "LC_ALL", without an equals sign, has to
  // remove the variable, since a set LC_ALL would override the LC_TIME that its case is about.
  std::vector<std::string> env;
  std::string name0, name1;
  long long sec0, nsec0;
  std::string header;
};

TEST(DiffContext, Header) {
  std::string const ubody = "@@ -1 +1 @@\n-x\n+y\n";
  std::string const cbody = stars + "*** 1 ****\n! x\n--- 1 ----\n! y\n";
  std::string const numeric0 = "2023-11-14 22:13:20.123456789 +0000";
  std::string const numeric1 = "2023-11-14 23:13:20.000000042 +0000";
  // A positive number in TZ means west of Greenwich, so EST5 prints as -0500, and IST-5:30 moves
  // 22:13 to 03:43 on the next day. Second -1 with 500000000 nanoseconds is half a second before
  // the epoch, as the fraction counts forwards. The context style keeps its old date form in the C
  // and POSIX locales and uses the numeric form in C.UTF-8. A label replaces name and time
  // together and is not quoted, even with a tab in it.
  header_case const cases[] = {
      {"unified in UTC",
       {"-u"},
       {},
       "a",
       "b",
       time0_sec,
       time0_nsec,
       "--- a\t" + numeric0 + "\n+++ b\t" + numeric1 + "\n"},
      {"unified west of Greenwich",
       {"-u"},
       {"TZ=EST5"},
       "a",
       "b",
       time0_sec,
       time0_nsec,
       "--- a\t2023-11-14 17:13:20.123456789 -0500\n+++ b\t2023-11-14 18:13:20.000000042 -0500\n"},
      {"unified half-hour zone across midnight",
       {"-u"},
       {"TZ=IST-5:30"},
       "a",
       "b",
       time0_sec,
       time0_nsec,
       "--- a\t2023-11-15 03:43:20.123456789 +0530\n+++ b\t2023-11-15 04:43:20.000000042 +0530\n"},
      {"unified, zero nanoseconds",
       {"-u"},
       {},
       "a",
       "b",
       time0_sec,
       0,
       "--- a\t2023-11-14 22:13:20.000000000 +0000\n+++ b\t" + numeric1 + "\n"},
      {"unified, before the epoch",
       {"-u"},
       {},
       "a",
       "b",
       -1,
       500000000,
       "--- a\t1969-12-31 23:59:59.500000000 +0000\n+++ b\t" + numeric1 + "\n"},
      {"unified ignores the C locale",
       {"-u"},
       {"LC_ALL=C"},
       "a",
       "b",
       time0_sec,
       time0_nsec,
       "--- a\t" + numeric0 + "\n+++ b\t" + numeric1 + "\n"},
      {"context in the C locale",
       {"-c"},
       {"LC_ALL=C"},
       "a",
       "b",
       time0_sec,
       time0_nsec,
       "*** a\tTue Nov 14 22:13:20 2023\n--- b\tTue Nov 14 23:13:20 2023\n"},
      {"context in the POSIX locale",
       {"-c"},
       {"LC_ALL=POSIX"},
       "a",
       "b",
       time0_sec,
       time0_nsec,
       "*** a\tTue Nov 14 22:13:20 2023\n--- b\tTue Nov 14 23:13:20 2023\n"},
      {"context, day of month padded",
       {"-c"},
       {},
       "a",
       "b",
       1641092645,
       0,
       "*** a\tSun Jan  2 03:04:05 2022\n--- b\tTue Nov 14 23:13:20 2023\n"},
      {"context in C.UTF-8",
       {"-c"},
       {"LC_ALL=C.UTF-8"},
       "a",
       "b",
       time0_sec,
       time0_nsec,
       "*** a\t" + numeric0 + "\n--- b\t" + numeric1 + "\n"},
      {"context with only LC_TIME in C.UTF-8",
       {"-c"},
       {"LC_ALL", "LANG=C", "LC_TIME=C.UTF-8"},
       "a",
       "b",
       time0_sec,
       time0_nsec,
       "*** a\t" + numeric0 + "\n--- b\t" + numeric1 + "\n"},
      {"unified label on the first side",
       {"-u", "--label", "old version"},
       {},
       "a",
       "b",
       time0_sec,
       time0_nsec,
       "--- old version\n+++ b\t" + numeric1 + "\n"},
      {"context labels verbatim",
       {"-c", "-L", "left\tside", "-L", "r\xe9ight"},
       {},
       "a",
       "b",
       time0_sec,
       time0_nsec,
       "*** left\tside\n--- r\xe9ight\n"},
      {"unified name with a space quoted",
       {"-u"},
       {},
       "a b",
       "b",
       time0_sec,
       time0_nsec,
       "--- \"a b\"\t" + numeric0 + "\n+++ b\t" + numeric1 + "\n"},
      {"unified name with a tab escaped",
       {"-u"},
       {},
       "a\tb",
       "b",
       time0_sec,
       time0_nsec,
       "--- \"a\\tb\"\t" + numeric0 + "\n+++ b\t" + numeric1 + "\n"},
  };
  for (auto const &c : cases) {
    scratch_dir dir;
    run_result r = run_pair(dir, c.args, "x\n", "y\n", c.env, c.name0, c.name1, c.sec0, c.nsec0);
    // The style is read from the expected header, so a new case must spell its first three
    // characters correctly to get the matching hunk text.
    bool unified = c.header.compare(0, 3, "---") == 0;
    EXPECT_EQ(r.out, c.header + (unified ? ubody : cbody)) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.status, 1) << c.name;
  }
}

// A time local time cannot represent prints as seconds, a dot and nine
// digits. tmpfs keeps 64-bit seconds where disk file systems clamp them.
TEST(DiffContext, UnconvertibleTime) {
  // The value is copied at once because setenv may invalidate the string that getenv returned.
  // After that the old pointer serves just to tell an unset variable from an empty one.
  char const *old_tmpdir = getenv("TMPDIR");
  std::string saved = old_tmpdir ? old_tmpdir : "";
  setenv("TMPDIR", "/dev/shm", 1);
  scratch_dir dir;
  // Restored as soon as the directory exists, ahead of any skip or failure, so that later tests in
  // this process do not inherit the changed TMPDIR.
  if (old_tmpdir)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");

  // This is 2^62 - 1 seconds, a year far beyond what the int tm_year can hold, so conversion to
  // local time has to fail.
  long long const huge = 4611686018427387903LL;
  std::string path = dir.write("probe", "");
  struct stat st;
  // The time is read back because a file system may accept the call and store a smaller value. A
  // skip here returns from the test before diff is run.
  if (!set_mtime(path, huge, 123) || stat(path.c_str(), &st) != 0 || st.st_mtim.tv_sec != huge)
    GTEST_SKIP() << "no file system here keeps a time that large";

  for (char const *style : {"-u", "-c"}) {
    run_result r = run_pair(dir, {style}, "x\n", "y\n", {}, "a", "b", huge, 123);
    std::string first =
        std::string(style[1] == 'u' ? "---" : "***") + " a\t4611686018427387903.000000123\n";
    // Only the first line is compared, since the second side has an ordinary time whose form
    // depends on the style. If there is no newline at all, npos + 1 wraps to 0 and the empty
    // result fails the check without an exception.
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), first) << style;
    EXPECT_EQ(r.status, 1) << style;
  }
}

}  // namespace
