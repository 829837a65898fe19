// The side-by-side style byte for byte: column arithmetic at many widths,
// gutter marks for every relation of two rows, tabs, carriage returns,
// backspaces and control bytes in a half, the options that shape the
// output, and the merge-assist stream of small pairs.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/support/cases.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

void run_cases(std::vector<pair_case> const &cases) { run_pair_cases(cases); }

std::string tabs(int n) { return std::string(n, '\t'); }
std::string spaces(int n) { return std::string(n, ' '); }

// At the default width the gutter is at column 62 and the right half
// starts at 64: from column 0 seven tabs reach 56, six spaces reach 62.
std::string const to_gutter = "\t\t\t\t\t\t\t      ";

std::string const abc_x = "abc\nx\n", abd_x = "abd\nx\n";
std::string const changed_row = "abc\t\t\t\t\t\t\t      |\tabd\n";
std::string const common_row = "x\t\t\t\t\t\t\t\tx\n";
std::string const common_left_row = "x\t\t\t\t\t\t\t      (\n";

TEST(DiffSide, WorkedExample) {
  run_cases({
      {"side by side", abc_x, abd_x, {"-y"}, changed_row + common_row, 1},
      {"long option", abc_x, abd_x, {"--side-by-side"}, changed_row + common_row, 1},
      {"merge assist",
       abc_x,
       abd_x,
       {"--sidemerge-merge-assist"},
       "c1,1\n" + changed_row + "i1,1\n" + common_row,
       1},
      {"deleted line", "abc\n", "", {"-y"}, "abc" + to_gutter + "<\n", 1},
      {"inserted line", "", "xyz\n", {"-y"}, to_gutter + ">\txyz\n", 1},
      {"deleted line, merge assist",
       "abc\n",
       "",
       {"--sidemerge-merge-assist"},
       "c1,0\nabc" + to_gutter + "<\n",
       1},
      {"inserted line, merge assist",
       "",
       "xyz\n",
       {"--sidemerge-merge-assist"},
       "c0,1\n" + to_gutter + ">\txyz\n",
       1},
      {"lines left over after the pairs of a change",
       "a\nb\nc\n",
       "x\n",
       {"--sidemerge-merge-assist"},
       "c3,1\na" + to_gutter + "|\tx\nb" + to_gutter + "<\nc" + to_gutter + "<\n",
       1},
      {"right lines left over",
       "a\n",
       "x\ny\n",
       {"-y"},
       "a" + to_gutter + "|\tx\n" + to_gutter + ">\ty\n",
       1},
  });
}

TEST(DiffSide, IdenticalAndEmpty) {
  std::string const ab = "a\nb\n";
  std::string const rows = "a" + tabs(8) + "a\nb" + tabs(8) + "b\n";
  run_cases({
      {"identical files print every line", ab, ab, {"-y"}, rows, 0},
      {"identical files, merge assist", ab, ab, {"--sidemerge-merge-assist"}, "i2,2\n" + rows, 0},
      {"identical files, suppressed", ab, ab, {"-y", "--suppress-common-lines"}, "", 0},
      {"identical files, suppressed, merge assist",
       ab,
       ab,
       {"--sidemerge-merge-assist", "--suppress-common-lines"},
       "",
       0},
      {"identical, left column",
       ab,
       ab,
       {"-y", "--left-column"},
       "a" + to_gutter + "(\nb" + to_gutter + "(\n",
       0},
      {"both empty", "", "", {"-y"}, "", 0},
      {"both empty, merge assist", "", "", {"--sidemerge-merge-assist"}, "", 0},
      {"empty lines", "\n\n", "\n\n", {"-y"}, "\n\n", 0},
      {"empty right line ends the row after the left text", " \n", "\n", {"-y", "-w"}, " \n", 0},
  });
}

TEST(DiffSide, CommonLineOptions) {
  run_cases({
      {"suppress common lines", abc_x, abd_x, {"-y", "--suppress-common-lines"}, changed_row, 1},
      {"suppress common lines, merge assist",
       abc_x,
       abd_x,
       {"--sidemerge-merge-assist", "--suppress-common-lines"},
       "c1,1\n" + changed_row,
       1},
      {"left column", abc_x, abd_x, {"-y", "--left-column"}, changed_row + common_left_row, 1},
      {"left column, merge assist",
       abc_x,
       abd_x,
       {"--sidemerge-merge-assist", "--left-column"},
       "c1,1\n" + changed_row + "i1,1\n" + common_left_row,
       1},
      {"left column and suppressed",
       abc_x,
       abd_x,
       {"-y", "--left-column", "--suppress-common-lines"},
       changed_row,
       1},
  });
}

TEST(DiffSide, MissingFinalNewline) {
  run_cases({
      {"file 0 ends without newline",
       "a\nb",
       "a\nc\n",
       {"-y"},
       "a" + tabs(8) + "a\nb" + to_gutter + "\\\tc\n",
       1},
      {"file 1 ends without newline",
       "a\nc\n",
       "a\nb",
       {"-y"},
       "a" + tabs(8) + "a\nc" + to_gutter + "/\tb\n",
       1},
      {"neither ends with a newline",
       "a\nb",
       "a\nc",
       {"-y"},
       "a" + tabs(8) + "a\nb" + to_gutter + "|\tc",
       1},
      {"incomplete line deleted",
       "a\nb",
       "a\n",
       {"-y"},
       "a" + tabs(8) + "a\nb" + to_gutter + "<",
       1},
      {"incomplete line inserted",
       "a\n",
       "a\nb",
       {"-y"},
       "a" + tabs(8) + "a\n" + to_gutter + ">\tb",
       1},
      {"only the newline differs", "a", "a\n", {"-y"}, "a" + to_gutter + "\\\ta\n", 1},
      {"identical without newlines",
       "a\nb",
       "a\nb",
       {"-y"},
       "a" + tabs(8) + "a\nb" + tabs(8) + "b",
       0},
      // The incomplete last line of file 0 is paired by position inside an
      // unchanged run; the row after it must still start a line of its own.
      {"row without newline followed by a hunk",
       "\na",
       "a\nz\n",
       {"-y", "-w", "-B"},
       tabs(8) + "a\na" + to_gutter + "(\n" + to_gutter + ">\tz\n",
       1},
      {"row without newline followed by a hunk, merge assist",
       "\na",
       "a\nz\n",
       {"--sidemerge-merge-assist", "-w", "-B"},
       "i2,1\n" + tabs(8) + "a\na" + to_gutter + "(\nc0,1\n" + to_gutter + ">\tz\n",
       1},
      // --strip-trailing-cr takes a lone final carriage return and leaves an
      // empty last line without a newline: its row ends without one too.
      {"empty last line without newline deleted, --strip-trailing-cr",
       "a\n\r",
       "b\n",
       {"-y", "--strip-trailing-cr"},
       "a" + to_gutter + "|\tb\n" + to_gutter + "<",
       1},
      {"empty last line without newline inserted, --strip-trailing-cr",
       "b\n",
       "a\n\r",
       {"-y", "--strip-trailing-cr"},
       "b" + to_gutter + "|\ta\n" + to_gutter + ">",
       1},
      {"file of a lone carriage return, --strip-trailing-cr",
       "\r",
       "b\n",
       {"-y", "--strip-trailing-cr"},
       to_gutter + "\\\tb\n",
       1},
      {"two files of a lone carriage return, --strip-trailing-cr",
       "\r",
       "\r",
       {"-y", "--strip-trailing-cr"},
       "",
       0},
  });
}

TEST(DiffSide, Widths) {
  std::string const sixteen = "0123456789abcdef";
  std::string const line70(70, 'a'), other70(70, 'b');
  run_cases({
      // Half width 0: nothing of positive width is shown, the gutter sits
      // at (W - 1) / 2 and the right half would start at W.
      {"width 1", abc_x, abd_x, {"-y", "-W", "1"}, "|\n \n", 1},
      {"width 2", abc_x, abd_x, {"-y", "-W", "2"}, "| \n  \n", 1},
      {"width 3", abc_x, abd_x, {"-y", "-W", "3"}, " | \n   \n", 1},
      {"width 7", abc_x, abd_x, {"-y", "--width=7"}, "   |   \n       \n", 1},
      {"width 1, expanded tabs", abc_x, abd_x, {"-y", "-t", "-W", "1"}, "|\n \n", 1},
      {"width 7, expanded tabs", abc_x, abd_x, {"-y", "-t", "-W", "7"}, "ab | ab\nx    x\n", 1},
      // Width 20: half 5, gutter at 6, right half at 8.
      {"width 20", abc_x, abd_x, {"-y", "-W", "20"}, "abc   |\tabd\nx\tx\n", 1},
      // Width 21: half 5, gutter at 10, right half at 16.
      {"width 21", abc_x, abd_x, {"-y", "-W", "21"}, "abc\t  |\tabd\nx\t\tx\n", 1},
      // Width 40: half 16, gutter at 19, right half at 24. A line exactly
      // as long as the half and one a column longer.
      {"width 40, line as long as the half",
       sixteen + "\n",
       sixteen + "g\n",
       {"-y", "-W", "40"},
       sixteen + "   |\t" + sixteen + "\n",
       1},
      // Width 41: half 17, gutter at 20.
      {"width 41, line one past the other",
       sixteen + "\n",
       sixteen + "g\n",
       {"-y", "-W", "41"},
       sixteen + "    |\t" + sixteen + "g\n",
       1},
      {"default width cuts at 61 columns",
       line70 + "\n",
       other70 + "\n",
       {"-y"},
       std::string(61, 'a') + " |\t" + std::string(61, 'b') + "\n",
       1},
      // Width 200: half 96, gutter at 99, right half at 104.
      {"width past the longest line",
       line70 + "\n",
       other70 + "\n",
       {"-y", "-W", "200"},
       line70 + tabs(4) + spaces(3) + "|\t" + other70 + "\n",
       1},
      {"expanded tabs: gutter at 64, right half at 67",
       abc_x,
       abd_x,
       {"-y", "-t"},
       "abc" + spaces(61) + "|" + spaces(2) + "abd\nx" + spaces(66) + "x\n",
       1},
      // Tab size 4: half 62, gutter at 64, right half at 68.
      {"tab size 4",
       abc_x,
       abd_x,
       {"-y", "--tabsize=4"},
       "abc" + tabs(16) + "|\tabd\nx" + tabs(17) + "x\n",
       1},
      // The widest accepted width, on rows that need no padding.
      {"widest width", "\n\n", "\n\n", {"-y", "-W", "2305843009213693951"}, "\n\n", 0},
      {"initial tab changes nothing", abc_x, abd_x, {"-y", "-T"}, changed_row + common_row, 1},
  });
}

TEST(DiffSide, BytesInAHalf) {
  run_cases({
      {"tab inside the half", "a\tb\n", "x\n", {"-y"}, "a\tb" + tabs(6) + spaces(6) + "|\tx\n", 1},
      {"tab expanded inside the half",
       "a\tb\n",
       "x\n",
       {"-y", "-t"},
       "a" + spaces(7) + "b" + spaces(55) + "|  x\n",
       1},
      // From column 56 a tab would reach 64, past the half: it is dropped,
      // and so is the text after it.
      {"tab that would pass the bound",
       std::string(56, 'a') + "\tZ\n",
       "x\n",
       {"-y"},
       std::string(56, 'a') + spaces(6) + "|\tx\n",
       1},
      {"tab from column 52 stays",
       std::string(52, 'a') + "\tZ\n",
       "x\n",
       {"-y"},
       std::string(52, 'a') + "\tZ" + spaces(5) + "|\tx\n",
       1},
      {"tab expanded up to the bound",
       std::string(60, 'a') + "\tZ\n",
       "x\n",
       {"-y", "-t"},
       std::string(60, 'a') + spaces(3) + " |  x\n",
       1},
      {"carriage return in the left half",
       "ab\rc\n",
       "x\n",
       {"-y"},
       "ab\rc" + to_gutter + "|\tx\n",
       1},
      {"carriage return re-indents the right half",
       "x\n",
       "ab\rc\n",
       {"-y"},
       "x" + to_gutter + "|\tab\r" + tabs(8) + "c\n",
       1},
      {"backspace over a shown character",
       "ab\bc\n",
       "x\n",
       {"-y"},
       "ab\bc" + to_gutter + "|\tx\n",
       1},
      {"backspace at the start is dropped",
       "\bab\n",
       "x\n",
       {"-y"},
       "ab" + to_gutter + "|\tx\n",
       1},
      // Width 20, half 5: backspaces from past the bound only act once
      // they are back below it.
      {"backspaces from past the bound",
       "abcdefgh\b\b\b\b\bZ\n",
       "x\n",
       {"-y", "-W", "20"},
       "abcde\b\bZ  |\tx\n",
       1},
      {"backspaces after a dropped tab pad with spaces",
       "abc\t\b\b\b\bZ\n",
       "x\n",
       {"-y", "-W", "20"},
       "abc Z |\tx\n",
       1},
      {"form feed and vertical tab take no column",
       "a\fb\vc\n",
       "x\n",
       {"-y"},
       "a\fb\vc" + tabs(7) + spaces(6) + "|\tx\n",
       1},
      {"other control bytes take no column",
       "a\001b\177c\n",
       "x\n",
       {"-y"},
       "a\001b\177c" + tabs(7) + spaces(6) + "|\tx\n",
       1},
      {"NUL byte takes no column",
       std::string("a\0b\n", 4),
       "x\n",
       {"-y", "-a"},
       std::string("a\0b", 3) + to_gutter + "|\tx\n",
       1},
      {"bytes that are no character in the C locale",
       "a\xff\xfe"
       "b\n",
       "x\n",
       {"-y"},
       "a\xff\xfe"
       "b" +
           to_gutter + "|\tx\n",
       1},
  });
}

TEST(DiffSide, IgnorableHunks) {
  run_cases({
      // The inserted blank line is folded into the unchanged run and paired
      // by position; the extra line of file 1 is shown with ')'.
      {"blank line insertion",
       "a\nb\n",
       "a\n\nb\n",
       {"-y", "-B"},
       "a" + tabs(8) + "a\nb\n" + to_gutter + ")\tb\n",
       0},
      {"blank line insertion, merge assist",
       "a\nb\n",
       "a\n\nb\n",
       {"--sidemerge-merge-assist", "-B"},
       "i2,3\na" + tabs(8) + "a\nb\n" + to_gutter + ")\tb\n",
       0},
      {"blank line deletion",
       "a\n\nb\n",
       "a\nb\n",
       {"-y", "-B"},
       "a" + tabs(8) + "a\n" + tabs(8) + "b\nb" + to_gutter + "(\n",
       0},
      {"blank line insertion, left column",
       "a\nb\n",
       "a\n\nb\n",
       {"-y", "-B", "--left-column"},
       "a" + to_gutter + "(\nb" + to_gutter + "(\n",
       0},
      // With --left-column the run still brings max(A, B) rows: file 1's
      // extra line fills the row file 0 has no line for.
      {"blank line insertion, left column, merge assist",
       "a\nb\n",
       "a\n\nb\n",
       {"--sidemerge-merge-assist", "-B", "--left-column"},
       "i2,3\na" + to_gutter + "(\nb" + to_gutter + "(\n" + to_gutter + ")\tb\n",
       0},
      {"matching lines only",
       "a\n#1\nb\n",
       "a\n#2\nb\n",
       {"-y", "-I", "^#"},
       "a" + tabs(8) + "a\n#1" + tabs(8) + "#2\nb" + tabs(8) + "b\n",
       0},
      {"matching lines, suppressed",
       "a\n#1\nb\n",
       "a\n#2\nb\n",
       {"-y", "-I", "^#", "--suppress-common-lines"},
       "",
       0},
      {"ignorable hunk next to a real one",
       "a\n\nb\nc\n",
       "a\nb\nC\n",
       {"--sidemerge-merge-assist", "-B"},
       "i3,2\na" + tabs(8) + "a\n" + tabs(8) + "b\nb" + to_gutter + "(\nc1,1\nc" + to_gutter +
           "|\tC\n",
       1},
  });
}

TEST(DiffSide, Messages) {
  std::string const bin0("a\0b", 3), bin1("c\0d", 3);
  run_cases({
      {"binary files", bin0, bin1, {"-y"}, "Binary files a and b differ\n", 2},
      {"binary files, merge assist",
       bin0,
       bin1,
       {"--sidemerge-merge-assist"},
       " Binary files a and b differ\n",
       2},
      {"brief, merge assist",
       abc_x,
       abd_x,
       {"--sidemerge-merge-assist", "-q"},
       " Files a and b differ\n",
       1},
  });
}

// Inputs that could make the printer slow, wrong or crash: huge lines,
// huge tab sizes and widths. A hang shows as the run's time limit.
TEST(DiffSide, BadInput) {
  std::string const max_columns = "2305843009213693951";
  std::string const huge(100 << 20, 'x');
  std::string const all_tabs(10 << 20, '\t');
  std::string backspaces;
  for (int i = 0; i < (5 << 20); i++) backspaces += "x\b";
  run_cases({
      {"100 MB lines",
       huge + "\n",
       huge + "y\n",
       {"-y"},
       std::string(61, 'x') + " |\t" + std::string(61, 'x') + "\n",
       1},
      {"100 MB lines, suppressed",
       huge + "\n",
       huge + "y\n",
       {"-y", "--suppress-common-lines"},
       std::string(61, 'x') + " |\t" + std::string(61, 'x') + "\n",
       1},
      {"a line of nothing but tabs", all_tabs + "\n", "x\n", {"-y"}, to_gutter + "|\tx\n", 1},
      {"a line of nothing but tabs, expanded",
       all_tabs + "\n",
       "x\n",
       {"-y", "-t"},
       spaces(64) + "|  x\n",
       1},
      {"backspace after every character",
       backspaces + "\n",
       "x\n",
       {"-y"},
       backspaces + to_gutter + "|\tx\n",
       1},
      // A tab size wider than the width leaves no room in either half; the
      // gutter is at 64 and nothing of the tabs' sum may overflow.
      {"largest tab size",
       "\t\t\t\ta\n",
       "b\n",
       {"-y", "--tabsize=" + max_columns},
       spaces(64) + "|" + spaces(65) + "\n",
       1},
      {"largest tab size, expanded",
       "\t\t\t\ta\n",
       "b\n",
       {"-y", "-t", "--tabsize=" + max_columns},
       spaces(64) + "|  b\n",
       1},
      {"largest tab size and width",
       "\t\t\ta\n",
       "\t\t\ta\n",
       {"-y", "-W", max_columns, "--tabsize=" + max_columns},
       "\t\n",
       0},
      {"NUL bytes in a UTF-8 locale",
       std::string("a\0\xe6\x97\xa5\xff", 6) + "\n",
       "x\n",
       {"-y", "-a"},
       std::string("a\0\xe6\x97\xa5\xff", 6) + to_gutter + "|\tx\n",
       1,
       "",
       {"LC_ALL=C.UTF-8"}},
  });
}

// A full device or a reader that has gone: the run stops with a write error
// or SIGPIPE as in the other styles, also when a single row would need an
// endless padding at the widest width.
TEST(DiffSide, WriteErrors) {
  scratch_dir dir;
  std::string a, b;
  for (int i = 0; i < 40000; i++) a += "same line " + std::to_string(i) + "\n";
  b = a + "one more\n";
  dir.write("a", a);
  dir.write("b", b);
  struct {
    char const *name;
    std::vector<std::string> args;
  } const cases[] = {
      {"unchanged rows", {"-y", "a", "b"}},
      {"merge assist", {"--sidemerge-merge-assist", "a", "b"}},
      {"widest width", {"-y", "-W", "2305843009213693951", "a", "b"}},
      {"widest width, expanded", {"-y", "-t", "-W", "2305843009213693951", "a", "b"}},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.name);
    run_options o;
    o.argv0 = "diff";
    o.cwd = dir.path();
    o.args = c.args;
    o.stdout_path = "/dev/full";
    run_result r = run_program("diff", o);
    EXPECT_EQ(r.err, "diff: write failed\n");
    EXPECT_EQ(r.status, 2);

    o.stdout_path.clear();
    o.close_stdout_reader = true;
    r = run_program("diff", o);
    EXPECT_EQ(r.signal, SIGPIPE);

    o.ignore_sigpipe = true;
    r = run_program("diff", o);
    EXPECT_EQ(r.err, "diff: write failed\n");
    EXPECT_EQ(r.status, 2);
  }
}

// Through the paginator the rows arrive unchanged under its page header.
TEST(DiffSide, Paginated) {
  scratch_dir dir;
  dir.write("a", abc_x);
  dir.write("b", abd_x);
  run_options o;
  o.argv0 = "diff";
  o.args = {"-l", "-y", "a", "b"};
  o.cwd = dir.path();
  run_result r = run_program("diff", o);
  EXPECT_NE(r.out.find("diff -l -y a b"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n" + changed_row + common_row), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

TEST(DiffSide, Recursive) {
  scratch_dir dir;
  dir.write("d0/f", abc_x);
  dir.write("d1/f", abd_x);
  dir.write("d0/only", "o\n");
  run_options o;
  o.argv0 = "diff";
  o.args = {"-r", "--sidemerge-merge-assist", "d0", "d1"};
  o.cwd = dir.path();
  run_result r = run_program("diff", o);
  EXPECT_EQ(r.out, "diff -r --sidemerge-merge-assist d0/f d1/f\nc1,1\n" + changed_row + "i1,1\n" +
                       common_row + " Only in d0: only\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

// A pair whose last row has no newline (both last lines incomplete) ends
// the output so; whatever follows on the same stream starts a line of its
// own instead of running into that row.
TEST(DiffSide, OutputAfterAnOpenRow) {
  scratch_dir dir;
  dir.write("d0/f", "a\nx");
  dir.write("d1/f", "b\nx");
  dir.write("d0/g", "p\n");
  dir.write("d1/g", "q\n");
  dir.write("e0/f", "a\nx");
  dir.write("e1/f", "b\nx");
  dir.write("e0/z", "o\n");
  dir.write("s0", "x");
  dir.write("s1", "x");
  // At width 20 the gutter is at column 6 and the right half starts at 8.
  std::string const f_rows = "a     |\tb\nx\tx";
  struct {
    char const *name;
    std::vector<std::string> args;
    std::string out;
    int status;
  } const cases[] = {
      {"the last row of a single pair stays open", {"-y", "-W", "20", "d0/f", "d1/f"}, f_rows, 1},
      {"next pair's header",
       {"-r", "-y", "-W", "20", "d0", "d1"},
       "diff -r -y -W 20 d0/f d1/f\n" + f_rows + "\ndiff -r -y -W 20 d0/g d1/g\np     |\tq\n",
       1},
      {"only-in notice",
       {"-r", "-y", "-W", "20", "e0", "e1"},
       "diff -r -y -W 20 e0/f e1/f\n" + f_rows + "\nOnly in e0: z\n",
       1},
      {"only-in notice, merge assist",
       {"-r", "--sidemerge-merge-assist", "-W", "20", "e0", "e1"},
       "diff -r --sidemerge-merge-assist -W 20 e0/f e1/f\nc1,1\na     |\tb\ni1,1\nx\tx\n Only in "
       "e0: z\n",
       1},
      {"identical-files notice",
       {"-y", "-s", "-W", "20", "s0", "s1"},
       "x\tx\nFiles s0 and s1 are identical\n",
       0},
      {"rows of the next operand",
       {"-y", "-W", "20", "--from-file=s0", "s1", "s1"},
       "x\tx\nx\tx",
       0},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.name);
    run_options o;
    o.argv0 = "diff";
    o.args = c.args;
    o.cwd = dir.path();
    run_result r = run_program("diff", o);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, c.status);
  }
}

}  // namespace
