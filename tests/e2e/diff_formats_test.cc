// The normal, ed, forward ed and RCS formats byte for byte, the one-line
// reports of a two-file run (brief, binary), the options that shape printed
// lines, the paginator, and write failures on standard output.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "tests/support/cases.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// Runs diff on small inputs and checks what it prints, what it complains about and the status it
// ends with. The table tests hand rows to run_cases, which passes them to run_pair_cases; a row is
// filled by position, so the order of the fields gives each value its meaning. Tests that need a
// directory tree, a broken standard output or another build of diff set up scratch_dir and
// run_options themselves. The paginator tests take the expected page from a direct run of /bin/pr
// and mask the times in both texts before comparing.
struct format_case {
  char const *name;
  std::string file0;              // written to "a"
  std::string file1;              // written to "b"
  std::vector<std::string> args;  // operands a and b are appended
  std::string out;
  // Filled in by the ed and forward ed rows with an incomplete last line, because those scripts
  // cannot express one; the normal and RCS rows leave it empty.
  std::string err;
  // Rows with 0 expect both streams empty. 1 means a difference was reported, and 2 is used where
  // the output cannot stand for the whole difference: an incomplete last line in the ed formats,
  // or binary files without -a or -q.
  int status;
};

// The concrete parameter type is what lets a test pass a bare braced list: each inner brace then
// initialises one format_case in field order.
void run_cases(std::vector<format_case> const &cases) { run_pair_cases(cases); }

std::string const abcde = "a\nb\nc\nd\ne\n";
std::string const axcdef = "a\nx\nc\nd\ne\nf\n";
// The message is followed by an empty line, hence the two newlines. The file name in it is the
// operand as given, or its label when there is one.
std::string const no_newline_a = "diff: a: No newline at end of file\n\n";
std::string const no_newline_b = "diff: b: No newline at end of file\n\n";

TEST(DiffFormats, WorkedExample) {
  run_cases({
      {"normal", abcde, axcdef, {}, "2c2\n< b\n---\n> x\n5a6\n> f\n", "", 1},
      {"ed", abcde, axcdef, {"-e"}, "5a\nf\n.\n2c\nx\n.\n", "", 1},
      {"forward ed", abcde, axcdef, {"-f"}, "c2\nx\n.\na5\nf\n.\n", "", 1},
      {"rcs", abcde, axcdef, {"-n"}, "d2 1\na2 1\nx\na5 1\nf\n", "", 1},
      {"long option names", abcde, axcdef, {"--rcs"}, "d2 1\na2 1\nx\na5 1\nf\n", "", 1},
  });
}

TEST(DiffFormats, Ranges) {
  std::string const c = "c\n", abc = "a\nb\nc\n";
  // Two lines become three, so the old and new ranges differ in length: 3,4c3,5. In RCS the append
  // follows the last deleted line, 3 + 2 - 1 = 4, which gives d3 2 and then a4 3.
  std::string const changed0 = "1\n2\nA\nB\n6\n", changed1 = "1\n2\nX\nY\nZ\n6\n";
  run_cases({
      {"insert at top, normal", c, abc, {}, "0a1,2\n> a\n> b\n", "", 1},
      {"insert at top, ed", c, abc, {"-e"}, "0a\na\nb\n.\n", "", 1},
      {"insert at top, forward ed", c, abc, {"-f"}, "a0\na\nb\n.\n", "", 1},
      {"insert at top, rcs", c, abc, {"-n"}, "a0 2\na\nb\n", "", 1},
      {"delete first two, normal", abc, c, {}, "1,2d0\n< a\n< b\n", "", 1},
      {"delete first two, ed", abc, c, {"-e"}, "1,2d\n", "", 1},
      {"delete first two, forward ed", abc, c, {"-f"}, "d1 2\n", "", 1},
      {"delete first two, rcs", abc, c, {"-n"}, "d1 2\n", "", 1},
      {"delete at end, normal", abcde, abc, {}, "4,5d3\n< d\n< e\n", "", 1},
      {"delete at end, ed", abcde, abc, {"-e"}, "4,5d\n", "", 1},
      {"delete at end, forward ed", abcde, abc, {"-f"}, "d4 5\n", "", 1},
      {"delete at end, rcs", abcde, abc, {"-n"}, "d4 2\n", "", 1},
      {"one line deleted", abc, "a\nc\n", {}, "2d1\n< b\n", "", 1},
      {"change, normal", changed0, changed1, {}, "3,4c3,5\n< A\n< B\n---\n> X\n> Y\n> Z\n", "", 1},
      {"change, ed", changed0, changed1, {"-e"}, "3,4c\nX\nY\nZ\n.\n", "", 1},
      {"change, forward ed", changed0, changed1, {"-f"}, "c3 4\nX\nY\nZ\n.\n", "", 1},
      {"change, rcs", changed0, changed1, {"-n"}, "d3 2\na4 3\nX\nY\nZ\n", "", 1},
      {"append two, normal", abcde, abcde + "f\ng\n", {}, "5a6,7\n> f\n> g\n", "", 1},
      {"several hunks, ed goes backwards",
       "1\n2\n3\n4\n5\n6\n7\n",
       "1\nB\n3\n4\n6\n7\nH\n",
       {"-e"},
       "7a\nH\n.\n5d\n2c\nB\n.\n",
       "",
       1},
  });
}

// An empty file has no lines, so its side of a hunk is position 0: 0a1 when the first file is
// empty and 1,2d0 when the second is. Two empty files count as identical, and even the ed format
// then prints nothing.
TEST(DiffFormats, EmptyFiles) {
  run_cases({
      {"both empty", "", "", {}, "", "", 0},
      {"both empty, ed", "", "", {"-e"}, "", "", 0},
      {"first empty, normal", "", "a\n", {}, "0a1\n> a\n", "", 1},
      {"first empty, ed", "", "a\n", {"-e"}, "0a\na\n.\n", "", 1},
      {"first empty, forward ed", "", "a\n", {"-f"}, "a0\na\n.\n", "", 1},
      {"first empty, rcs", "", "a\n", {"-n"}, "a0 1\na\n", "", 1},
      {"second empty, normal", "a\nb\n", "", {}, "1,2d0\n< a\n< b\n", "", 1},
      {"second empty, ed", "a\nb\n", "", {"-e"}, "1,2d\n", "", 1},
      {"second empty, rcs", "a\nb\n", "", {"-n"}, "d1 2\n", "", 1},
      {"identical", abcde, abcde, {}, "", "", 0},
  });
}

// Each format deals differently with a last line that has no newline. Normal prints the marker
// below that line, and RCS simply ends its output without a newline, as in a1 1 followed by a bare
// b. The ed formats write the line as if it were complete, name the file on standard error and end
// with 2. They do so even when both files are identical, where the normal format is silent and
// returns 0.
TEST(DiffFormats, MissingFinalNewline) {
  // Starts with one backslash in the output. It is added straight after the incomplete line it
  // belongs to, so a change with both sides incomplete carries it twice.
  std::string const marker = "\\ No newline at end of file\n";
  // When only the final newline differs, the normal format reports 2c2 with the same text on both
  // sides, but the ed script is empty: only the message and status 2 tell the user that something
  // was lost.
  run_cases({
      {"deleted last line, normal", "a\nb", "a\n", {}, "2d1\n< b\n" + marker, "", 1},
      {"deleted last line, ed", "a\nb", "a\n", {"-e"}, "2d\n", no_newline_a, 2},
      {"deleted last line, rcs", "a\nb", "a\n", {"-n"}, "d2 1\n", "", 1},
      {"inserted last line, normal", "a\n", "a\nb", {}, "1a2\n> b\n" + marker, "", 1},
      {"inserted last line, ed", "a\n", "a\nb", {"-e"}, "1a\nb\n.\n", no_newline_b, 2},
      {"inserted last line, forward ed", "a\n", "a\nb", {"-f"}, "a1\nb\n.\n", no_newline_b, 2},
      {"inserted last line, rcs", "a\n", "a\nb", {"-n"}, "a1 1\nb", "", 1},
      {"newline only added, normal",
       "a\nb",
       "a\nb\n",
       {},
       "2c2\n< b\n" + marker + "---\n> b\n",
       "",
       1},
      {"newline only added, ed", "a\nb", "a\nb\n", {"-e"}, "", no_newline_a, 2},
      {"newline only added, rcs", "a\nb", "a\nb\n", {"-n"}, "d2 1\na2 1\nb\n", "", 1},
      {"newline only removed, normal",
       "a\nb\n",
       "a\nb",
       {},
       "2c2\n< b\n---\n> b\n" + marker,
       "",
       1},
      {"both lack it, same text", "a\nb", "a\nb", {}, "", "", 0},
      {"both lack it, same text, ed", "a\nb", "a\nb", {"-e"}, "", no_newline_a + no_newline_b, 2},
      {"both lack it, changed",
       "a\nb",
       "a\nc",
       {},
       "2c2\n< b\n" + marker + "---\n> c\n" + marker,
       "",
       1},
      {"both lack it, changed, forward ed",
       "a\nb",
       "a\nc",
       {"-f"},
       "c2\nc\n.\n",
       no_newline_a + no_newline_b,
       2},
      // --strip-trailing-cr takes a lone final carriage return and leaves an
      // empty last line without a newline; the byte before its end is the
      // newline of the line before, or no byte of the file at all.
      {"empty last line without newline deleted, --strip-trailing-cr",
       "a\n\r",
       "b\n",
       {"--strip-trailing-cr"},
       "1,2c1\n< a\n< \n" + marker + "---\n> b\n",
       "",
       1},
      {"empty last line without newline inserted, --strip-trailing-cr",
       "b\n",
       "a\n\r",
       {"--strip-trailing-cr"},
       "1c1,2\n< b\n---\n> a\n> \n" + marker,
       "",
       1},
      {"file of a lone carriage return, --strip-trailing-cr",
       "\r",
       "b\n",
       {"--strip-trailing-cr"},
       "1c1\n< \n" + marker + "---\n> b\n",
       "",
       1},
      {"empty last line without newline inserted, --strip-trailing-cr, ed",
       "b\n",
       "a\n\r",
       {"--strip-trailing-cr", "-e"},
       "1c\na\n\n.\n",
       no_newline_b,
       2},
  });
}

// A line holding just a dot ends text input in ed, so diff cannot write such a line as it is. It
// writes two dots, closes the input, removes the first character with s/.// and goes on with a new
// a command if more lines follow. Forward ed, normal and RCS output print the dot unchanged.
TEST(DiffFormats, LoneDotLines) {
  // In the first row x goes in directly, the dot takes the detour, and a resumes the input for y.
  // A dot that ends the insertion needs no a after it, while two dots in a row need one between
  // them. A line that already holds two dots must pass untouched, with no s command, or it would
  // lose a character.
  run_cases({
      {"dot in the middle, ed",
       "a\nb\n",
       "a\nx\n.\ny\nb\n",
       {"-e"},
       "1a\nx\n..\n.\ns/.//\na\ny\n.\n",
       "",
       1},
      {"dot in the middle, forward ed",
       "a\nb\n",
       "a\nx\n.\ny\nb\n",
       {"-f"},
       "a1\nx\n.\ny\n.\n",
       "",
       1},
      {"dot in the middle, normal",
       "a\nb\n",
       "a\nx\n.\ny\nb\n",
       {},
       "1a2,4\n> x\n> .\n> y\n",
       "",
       1},
      {"dot in the middle, rcs", "a\nb\n", "a\nx\n.\ny\nb\n", {"-n"}, "a1 3\nx\n.\ny\n", "", 1},
      {"dot at the end of an insertion", "a\n", "a\n.\n", {"-e"}, "1a\n..\n.\ns/.//\n", "", 1},
      {"dot replacing a line", "a\nb\nc\n", "a\n.\nc\n", {"-e"}, "2c\n..\n.\ns/.//\n", "", 1},
      {"two dots in a row",
       "a\n",
       "a\n.\n.\n",
       {"-e"},
       "1a\n..\n.\ns/.//\na\n..\n.\ns/.//\n",
       "",
       1},
      {"dot as the last line without newline",
       "a\n",
       "a\n.",
       {"-e"},
       "1a\n..\n.\ns/.//\n",
       no_newline_b,
       2},
      {"two dots is not a lone dot", "a\n", "a\n..\n", {"-e"}, "1a\n..\n.\n", "", 1},
  });
}

// A hunk is dropped only if all its lines, deleted and inserted, are ignorable; one other line
// makes the whole hunk print, ignorable lines included. When every hunk is dropped the status is
// 0. Line numbers still count the ignored lines: with a blank line inserted before it, the change
// of c to C is reported as 3c4.
TEST(DiffFormats, IgnorableHunks) {
  // For -B alone, blank means no characters at all; spaces and tabs count as blank only when -w or
  // -Z discards them. A last line x without a newline is one byte long, just like an empty line
  // with its newline, and must still be reported. The pattern y$ has to match at the end of xy
  // although no newline follows.
  run_cases({
      {"-B, only blank lines differ", "a\nb\n", "a\n\n\nb\n", {"-B"}, "", "", 0},
      {"-B, only blank lines differ, ed", "a\nb\n", "a\n\n\nb\n", {"-B", "-e"}, "", "", 0},
      {"-B, only blank lines differ, rcs", "a\n\nb\n", "a\nb\n", {"-B", "-n"}, "", "", 0},
      {"-B -Z, a line of blanks is blank", "a\n", "a\n   \n", {"-B", "-Z"}, "", "", 0},
      {"-B -E -Z, a line of blanks is blank", "a\n", "a\n   \n", {"-B", "-E", "-Z"}, "", "", 0},
      {"-B, blank and real change",
       "a\nb\nc\n",
       "a\n\nb\nC\n",
       {"-B"},
       "3c4\n< c\n---\n> C\n",
       "",
       1},
      {"-B, blank and real change, forward ed",
       "a\nb\nc\n",
       "a\n\nb\nC\n",
       {"-B", "-f"},
       "c3\nC\n.\n",
       "",
       1},
      {"-B, hunk with blank and real lines printed whole",
       "a\nb\n",
       "a\n\nx\nb\n",
       {"-B"},
       "1a2,3\n> \n> x\n",
       "",
       1},
      {"-B, spaces are not blank", "a\n", "a\n  \t\n", {"-B"}, "1a2\n>   \t\n", "", 1},
      {"-B -w, spaces are blank", "a\n", "a\n  \t\n", {"-B", "-w"}, "", "", 0},
      {"-I, matching lines", "a\nb\n", "a\n# note\nb\n", {"-I", "^#"}, "", "", 0},
      {"-I, other lines still count",
       "a\nb\n",
       "a\n# note\nc\n",
       {"-I", "^#"},
       "2c2,3\n< b\n---\n> # note\n> c\n",
       "",
       1},
      {"-I, ignorable deletion makes a change",
       "a\n# old\nb\n",
       "a\nnew\nb\n",
       {"-I", "^#"},
       "2c2\n< # old\n---\n> new\n",
       "",
       1},
      {"-B, last line without newline is not blank",
       "a\n",
       "a\nx",
       {"-B"},
       "1a2\n> x\n\\ No newline at end of file\n",
       "",
       1},
      {"-I, last line without newline matched whole", "a\n", "a\nxy", {"-I", "y$"}, "", "", 0},
  });
}

// With -q a binary pair is an ordinary difference, status 1, whereas without options the same pair
// gives the binary report and status 2. Combined with -B or -i, -q cannot settle on sizes or
// bytes: files that differ only in what is ignored must give 0. Labels replace the file names in
// the reports and in the message on standard error.
TEST(DiffFormats, BriefAndBinary) {
  // The length is passed because a string built from the literal alone would stop at the NUL and
  // hold just the a. The four bytes are a, NUL, b and the newline.
  std::string const binary = std::string("a\0b\n", 4);
  run_cases({
      {"-q, differ", abcde, axcdef, {"-q"}, "Files a and b differ\n", "", 1},
      {"-q, same size, differ", "abc\n", "abd\n", {"-q"}, "Files a and b differ\n", "", 1},
      {"-q, same", abcde, abcde, {"-q"}, "", "", 0},
      {"-q -B, blank lines only", "a\nb\n", "a\n\nb\n", {"-q", "-B"}, "", "", 0},
      {"-q -B, real change", "a\nb\n", "a\n\nc\n", {"-q", "-B"}, "Files a and b differ\n", "", 1},
      {"-q -i, case only", "A\n", "a\n", {"-q", "-i"}, "", "", 0},
      {"binary differs", binary, "a\n", {}, "Binary files a and b differ\n", "", 2},
      {"binary in the second", "a\n", binary, {}, "Binary files a and b differ\n", "", 2},
      {"binary identical", binary, binary, {}, "", "", 0},
      {"binary, -q", binary, "a\n", {"-q"}, "Files a and b differ\n", "", 1},
      {"binary, -a", binary, "a\n", {"-a"}, "1c1\n< " + binary + "---\n> a\n", "", 1},
      {"labels, -q",
       abcde,
       axcdef,
       {"-q", "--label", "OLD", "--label", "NEW"},
       "Files OLD and NEW differ\n",
       "",
       1},
      {"labels, binary",
       binary,
       "a\n",
       {"--label=OLD", "--label=NEW"},
       "Binary files OLD and NEW differ\n",
       "",
       2},
      {"labels, missing newline in ed",
       "a\n",
       "a\nb",
       {"-e", "-L", "OLD", "-L", "NEW"},
       "1a\nb\n.\n",
       "diff: NEW: No newline at end of file\n\n",
       2},
  });
}

// -T puts a tab instead of a space after the flag, which keeps the line's own tabs aligned, and it
// leaves ed text alone because that text has no flags. --suppress-blank-empty drops the space
// after the flag when the line is empty.
TEST(DiffFormats, LineShaping) {
  // With -t, columns are counted from the start of the line's text, not from the flag. ab reaches
  // column 2, so its tab becomes 6 spaces, or 2 with a tab size of 4; a tab already at column 8
  // becomes 8 more. A backspace moves back a column, so ab, backspace, tab needs 7 spaces, and at
  // column 0 it is dropped. After a carriage return inside the line the flag is printed again.
  run_cases({
      {"-T", "a\n", "b\n", {"-T"}, "1c1\n<\ta\n---\n>\tb\n", "", 1},
      {"-T leaves ed text bare", "a\n", "b\n", {"-T", "-e"}, "1c\nb\n.\n", "", 1},
      {"--suppress-blank-empty",
       "\n",
       "x\n",
       {"--suppress-blank-empty"},
       "1c1\n<\n---\n> x\n",
       "",
       1},
      {"empty line without the option", "\n", "x\n", {}, "1c1\n< \n---\n> x\n", "", 1},
      {"-t expands to the next stop",
       "ab\tc\n",
       "x\n",
       {"-t"},
       "1c1\n< ab      c\n---\n> x\n",
       "",
       1},
      {"-t, tab size 4",
       "ab\tc\n",
       "x\n",
       {"-t", "--tabsize=4"},
       "1c1\n< ab  c\n---\n> x\n",
       "",
       1},
      {"-t, tab at a stop",
       "12345678\tc\n",
       "x\n",
       {"-t"},
       "1c1\n< 12345678        c\n---\n> x\n",
       "",
       1},
      {"-t -T", "\tc\n", "x\n", {"-t", "-T"}, "1c1\n<\t        c\n---\n>\tx\n", "", 1},
      {"-t drops a leading backspace", "\bq\n", "x\n", {"-t"}, "1c1\n< q\n---\n> x\n", "", 1},
      {"-t keeps a later backspace",
       "ab\b\tc\n",
       "x\n",
       {"-t"},
       "1c1\n< ab\b       c\n---\n> x\n",
       "",
       1},
      {"-t repeats the flag after a carriage return",
       "a\rb\n",
       "x\n",
       {"-t"},
       "1c1\n< a\r< b\n---\n> x\n",
       "",
       1},
      {"-t, carriage return before the newline",
       "a\r\n",
       "x\n",
       {"-t"},
       "1c1\n< a\r\n---\n> x\n",
       "",
       1},
      {"no -t, tabs kept", "a\tb\n", "x\n", {}, "1c1\n< a\tb\n---\n> x\n", "", 1},
  });
}

// Directory runs print a header line per printed pair.
TEST(DiffFormats, RecursivePairHeader) {
  scratch_dir dir;
  dir.write("d1/x", "a\n");
  dir.write("d2/x", "b\n");
  // The y files differ by one blank line, which -B ignores. The expected output below has no
  // header for them: a header goes with printed hunks, not with each pair compared.
  dir.write("d1/y", "a\nb\n");
  dir.write("d2/y", "a\n\nb\n");
  // A name with a space is put in double quotes in the header, so that the printed command line
  // can still be split into its operands.
  dir.write("d1/s p", "a\n");
  dir.write("d2/s p", "b\n");
  run_options o;
  o.argv0 = "diff";
  // Running inside the scratch directory lets the operands be relative, so the expected text does
  // not contain the directory's own path.
  o.cwd = dir.path();
  o.args = {"-r", "-B", "d1", "d2"};
  run_result r = run_program("diff", o);
  EXPECT_EQ(r.out,
            "diff -r -B \"d1/s p\" \"d2/s p\"\n1c1\n< a\n---\n> b\n"
            "diff -r -B d1/x d2/x\n1c1\n< a\n---\n> b\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

// pr's header carries the time of the run; compare everything else.
std::string without_dates(std::string const &text) {
  // Replaces every "YYYY-MM-DD hh:mm" with "DATE".
  static char const shape[] = "dddd-dd-dd dd:dd";
  // sizeof counts the terminating NUL, so one is taken off, leaving 16 characters to match. In
  // shape a d stands for any digit and the other characters for themselves.
  size_t const n = sizeof shape - 1;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // The bound is checked first, so text[i + k] is never read past the end; with fewer than 16
    // characters left, the rest is copied as it is.
    bool match = i + n <= text.size();
    for (size_t k = 0; match && k < n; k++) {
      char c = text[i + k];
      match = shape[k] == 'd' ? (c >= '0' && c <= '9') : c == shape[k];
    }
    if (match) {
      out += "DATE";
      // A match is skipped whole, while a mismatch moves on by one character only, so a time is
      // found wherever it starts.
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Builds the expected page with the same pr that diff is to run, so the tests do not depend on
// pr's page length or header layout. The text is the bare hunks; the diff command line goes in as
// the header.
std::string paginate_with_pr(std::string const &text, std::string const &header) {
  run_options o;
  o.args = {"-h", header};
  o.stdin_data = text;
  run_result r = run_program("/bin/pr", o);
  EXPECT_EQ(r.status, 0);
  return r.out;
}

TEST(DiffPaginate, OutputGoesThroughPr) {
  scratch_dir dir;
  dir.write("a", abcde);
  dir.write("b", axcdef);
  run_options o;
  o.argv0 = "diff";
  o.cwd = dir.path();
  o.args = {"-l", "a", "b"};
  run_result r = run_program("diff", o);
  // The paginator's success does not hide the result of the comparison: the status is still 1
  // because the files differ.
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("diff -l a b"), std::string::npos);
  EXPECT_EQ(without_dates(r.out),
            without_dates(paginate_with_pr("2c2\n< b\n---\n> x\n5a6\n> f\n", "diff -l a b")));
}

// In directory order only comes before x, yet its notice must follow the page and stay outside it.
// Plain concatenation of the page and the notice checks both the order and that pr did not see the
// notice.
TEST(DiffPaginate, NoticesComeAfterPaginatedOutput) {
  scratch_dir dir;
  dir.write("d1/x", "a\n");
  dir.write("d2/x", "b\n");
  dir.write("d1/only", "a\n");
  run_options o;
  o.argv0 = "diff";
  o.cwd = dir.path();
  o.args = {"--paginate", "-r", "d1", "d2"};
  run_result r = run_program("diff", o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
  // The header names the pair being compared, d1/x and d2/x, after the options as they were given,
  // not the two directories on the command line.
  std::string paged = paginate_with_pr("1c1\n< a\n---\n> b\n", "diff --paginate -r d1/x d2/x");
  EXPECT_EQ(without_dates(r.out), without_dates(paged) + "Only in d1: only\n");
}

// A child killed by a signal has no exit status, so the message carries none in parentheses. diff
// itself must survive and return 2.
TEST(DiffPaginate, PaginatorKilledIsReported) {
  scratch_dir dir;
  dir.write("a", "a\n");
  dir.write("b", "b\n");
  run_options o;
  o.argv0 = "diff";
  o.cwd = dir.path();
  o.args = {"-l", "a", "b"};
  o.close_stdout_reader = true;  // pr dies of SIGPIPE writing its page
  run_result r = run_program("diff", o);
  EXPECT_EQ(r.err, "diff: subsidiary program '/bin/pr' failed\n");
  EXPECT_EQ(r.status, 2);
}

TEST(DiffPaginate, PaginatorFailureStatusIsReported) {
  scratch_dir dir;
  dir.write("a", "a\n");
  dir.write("b", "b\n");
  run_options o;
  o.argv0 = "diff";
  o.cwd = dir.path();
  o.args = {"-l", "a", "b"};
  o.close_stdout_reader = true;
  o.ignore_sigpipe = true;  // pr sees a write error and exits 1
  run_result r = run_program("diff", o);
  // Only the end of standard error is compared, because pr writes its own complaint about the
  // write error there first, and its wording is not diff's.
  std::string const tail = "diff: subsidiary program '/bin/pr' failed (exit status 1)\n";
  // Asserted rather than expected: with a shorter text the subtraction below would wrap around and
  // substr would throw.
  ASSERT_GE(r.err.size(), tail.size()) << r.err;
  EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
  EXPECT_EQ(r.status, 2);
}

// Enough output that it is written while the script is printed, not only
// when standard output is closed.
struct big_pair {
  // Owns the files, so they live as long as the big_pair does, and a test may overwrite one of
  // them through it.
  scratch_dir dir;
  big_pair() {
    std::string a, b;
    // Each line differs between the files, so the whole of both is printed. A file has 588,890
    // bytes and the output more than a megabyte, far beyond the 64 KiB that a Linux pipe holds by
    // default.
    for (int i = 0; i < 40000; i++) {
      a += "old line " + std::to_string(i) + "\n";
      b += "new line " + std::to_string(i) + "\n";
    }
    dir.write("a", a);
    dir.write("b", b);
  }
};

// Builds of diff whose paginator is absent or not executable: the output
// goes into the pipe, the child's status is reported, and the status is 2.
TEST(DiffPaginate, PaginatorThatCannotStart) {
  struct {
    char const *name;
    // Path of the build of diff to run for this row, in place of the usual diff.
    char const *program;
    std::string err;
  } const cases[] = {
      {"absent", LW_DIFF_MISSING_PR, "diff: subsidiary program '/nonexistent/pr' not found\n"},
      {"not executable", LW_DIFF_UNRUNNABLE_PR,
       "diff: subsidiary program '/dev/null' could not be invoked\n"},
  };
  // Each row makes a fresh big_pair, so replacing b at the end of one round does not affect the
  // next.
  for (auto const &c : cases) {
    SCOPED_TRACE(c.name);
    big_pair p;  // more than a pipe holds, so writes meet the ended child
    run_options o;
    o.argv0 = "diff";
    o.cwd = p.dir.path();
    o.args = {"-l", "a", "b"};
    run_result r = run_program(c.program, o);
    // Nothing may reach standard output by another way: when the paginator cannot run, the output
    // is lost and the status of 2 says so.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 2);
    p.dir.write("b", "x\n");  // and a small output, written only at the close
    r = run_program(c.program, o);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 2);
  }
}

// Accepts both wordings, since the failure may be reported with or without the system's reason.
// Searching backwards from position 0 can match only at the very start, so the second test is a
// prefix check that leaves the reason open.
bool is_write_failure(std::string const &err) {
  return err == "diff: write failed\n" || err.rfind("diff: standard output: ", 0) == 0;
}

TEST(DiffWriteErrors, FullDevice) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "big output" : "small output");
    big_pair p;
    if (!big) p.dir.write("b", "x\n");
    run_options o;
    o.argv0 = "diff";
    o.cwd = p.dir.path();
    o.args = {"a", "b"};
    // On Linux each write to this device fails with no space left, which stands in for a full
    // disk.
    o.stdout_path = "/dev/full";
    run_result r = run_program("diff", o);
    EXPECT_TRUE(is_write_failure(r.err)) << r.err;
    EXPECT_EQ(r.status, 2);
  }
}

TEST(DiffWriteErrors, ClosedPipe) {
  big_pair p;
  run_options o;
  o.argv0 = "diff";
  o.cwd = p.dir.path();
  o.args = {"a", "b"};
  o.close_stdout_reader = true;
  run_result r = run_program("diff", o);
  // With the default action the signal ends diff at its first write into the pipe, before it could
  // print a message or choose a status.
  EXPECT_EQ(r.signal, SIGPIPE);

  // Once SIGPIPE is ignored the same write returns an error instead, and diff has to notice it,
  // report it and end with 2.
  o.ignore_sigpipe = true;
  r = run_program("diff", o);
  EXPECT_TRUE(is_write_failure(r.err)) << r.err;
  EXPECT_EQ(r.status, 2);
}

}  // namespace
