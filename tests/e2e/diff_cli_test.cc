// diff's command line as a user meets it: the help and version texts, every
// usage and fatal error with its exact message and status, and the operand
// rules of --from-file and --to-file.
#include <gtest/gtest.h>

#include <regex.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/system.h"
#include "lib/version_etc.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

std::string const try_line = "diff: Try 'diff --help' for more information.\n";

run_result run_diff(std::vector<std::string> args, std::string cwd = "",
                    std::vector<std::string> env = {}) {
  run_options o;
  o.args = std::move(args);
  o.argv0 = "diff";
  o.cwd = std::move(cwd);
  // Tests that put options after operands, such as a b -C, rely on the two being mixed freely,
  // which POSIXLY_CORRECT would prevent. A test that wants the strict order passes
  // POSIXLY_CORRECT=1 in ENV, whose entries are appended after these.
  o.env = {"LC_ALL=C", "POSIXLY_CORRECT"};
  for (auto const &e : env) o.env.push_back(e);
  return run_program("diff", o);
}

// What FN writes on standard output, run in a child.
std::string captured_stdout(std::function<void()> fn) {
  int fds[2];
  if (pipe(fds) != 0) abort();
  // Text still buffered here would be copied into the child by fork and written into the pipe by
  // its fflush, ahead of what FN prints.
  fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    fn();
    // _exit keeps the child from running the test program's exit handlers, but it does not flush
    // stdio either, so the text has to be pushed out first.
    fflush(stdout);
    _exit(0);
  }
  // While the parent held a write end of its own, read would never see the end of the stream and
  // the loop below would hang.
  close(fds[1]);
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) s.append(buf, n);
  close(fds[0]);
  // The child is waited for only after everything has been read. The other way round, a text
  // larger than the pipe holds would leave both sides waiting for each other.
  waitpid(pid, nullptr, 0);
  return s;
}

// The help table as the user reads it, one entry per option or paragraph.
char const *const help_entries[] = {
    "    --normal                  output a normal diff (the default)",
    "-q, --brief                   report only when files differ",
    "-s, --report-identical-files  report when two files are the same",
    "-c, -C NUM, --context[=NUM]   output NUM (default 3) lines of copied context",
    "-u, -U NUM, --unified[=NUM]   output NUM (default 3) lines of unified context",
    "-e, --ed                      output an ed script",
    "-n, --rcs                     output an RCS format diff",
    "-y, --side-by-side            output in two columns",
    "-W, --width=NUM               output at most NUM (default 130) print columns",
    "    --left-column             output only the left column of common lines",
    "    --suppress-common-lines   do not output common lines",
    "",
    "-p, --show-c-function         show which C function each change is in",
    "-F, --show-function-line=RE   show the most recent line matching RE",
    "    --label LABEL             use LABEL instead of file name\n"
    "                                (can be repeated)",
    "",
    "-t, --expand-tabs             expand tabs to spaces in output",
    "-T, --initial-tab             make tabs line up by prepending a tab",
    "    --tabsize=NUM             tab stops every NUM (default 8) print columns",
    "    --suppress-blank-empty    suppress space or tab before empty output lines",
    "    --stat[=WIDTH[,NAME-WIDTH]]  print a graph of the changes per file\n"
    "                                and a summary line",
    "    --numstat                 print added and deleted lines per file",
    "    --shortstat               print only the summary line of --stat",
    "    --json                    print each pair and notice as a JSON object",
    "-l, --paginate                pass output through 'pr' to paginate it",
    "    --color[=WHEN]            color the output; WHEN is 'never' (the default),\n"
    "                                'always', or 'auto' (--color alone)",
    "    --color-moved[=MODE]      color moved lines; MODE is 'zebra' (the\n"
    "                                default), 'dimmed-zebra', 'plain' or 'no'",
    "    --word-diff[=MODE]        show changed words in unified hunks; MODE is\n"
    "                                'plain' (the default), 'porcelain', 'color'\n"
    "                                or 'none'",
    "    --word-diff-regex=RE      a word is a match of the extended RE",
    "    --color-words[=RE]        like --word-diff=color --word-diff-regex=RE",
    "",
    "-r, --recursive                 recursively compare any subdirectories found",
    "    --no-dereference            don't follow symbolic links",
    "-N, --new-file                  treat absent files as empty",
    "    --unidirectional-new-file   treat absent first files as empty",
    "    --ignore-file-name-case     ignore case when comparing file names",
    "    --no-ignore-file-name-case  consider case when comparing file names",
    "-x, --exclude=PAT               exclude files that match PAT",
    "-X, --exclude-from=FILE         exclude files that match any pattern in FILE",
    "-S, --starting-file=FILE        start with FILE when comparing directories",
    "    --from-file=FILE1           compare FILE1 to all operands;\n"
    "                                  FILE1 can be a directory",
    "    --to-file=FILE2             compare all operands to FILE2;\n"
    "                                  FILE2 can be a directory",
    "    --jobs=N                    compare the files of directories on N threads",
    "",
    "-i, --ignore-case               ignore case differences in file contents",
    "-E, --ignore-tab-expansion      ignore changes due to tab expansion",
    "-Z, --ignore-trailing-space     ignore white space at line end",
    "-b, --ignore-space-change       ignore changes in the amount of white space",
    "-w, --ignore-all-space          ignore all white space",
    "-B, --ignore-blank-lines        ignore changes where lines are all blank",
    "-I, --ignore-matching-lines=RE  ignore changes where all lines match RE",
    "",
    "-a, --text                      treat all files as text",
    "    --strip-trailing-cr         strip trailing carriage return on input",
    "",
    "-D, --ifdef=NAME                output merged file with '#ifdef NAME' diffs",
    "    --GTYPE-group-format=GFMT   format GTYPE input groups with GFMT",
    "    --line-format=LFMT          format all input lines with LFMT",
    "    --LTYPE-line-format=LFMT    format LTYPE input lines with LFMT",
    "  These format options provide fine-grained control over the output\n"
    "    of diff, generalizing -D/--ifdef.",
    "  LTYPE is 'old', 'new', or 'unchanged'.  GTYPE is LTYPE or 'changed'.",
    "  GFMT (only) may contain:\n"
    "    %<  lines from FILE1\n"
    "    %>  lines from FILE2\n"
    "    %=  lines common to FILE1 and FILE2\n"
    "    %[-][WIDTH][.[PREC]]{doxX}LETTER  printf-style spec for LETTER\n"
    "      LETTERs are as follows for new group, lower case for old group:\n"
    "        F  first line number\n"
    "        L  last line number\n"
    "        N  number of lines = L-F+1\n"
    "        E  F-1\n"
    "        M  L+1\n"
    "    %(A=B?T:E)  if A equals B then T else E",
    "  LFMT (only) may contain:\n"
    "    %L  contents of line\n"
    "    %l  contents of line, excluding any trailing newline\n"
    "    %[-][WIDTH][.[PREC]]{doxX}n  printf-style spec for input line number",
    "  Both GFMT and LFMT may contain:\n"
    "    %%  %\n"
    "    %c'C'  the single character C\n"
    "    %c'\\OOO'  the character with octal code OOO\n"
    "    C    the character C (other characters represent themselves)",
    "",
    "-d, --minimal            try hard to find a smaller set of changes",
    "    --diff-algorithm=ALG choose the matching lines: 'myers' (the default),\n"
    "                           'minimal', 'patience' or 'histogram'",
    "    --horizon-lines=NUM  keep NUM lines of the common prefix and suffix",
    "    --speed-large-files  assume large files and many scattered small changes",
    "",
    "    --help               display this help and exit",
    "-v, --version            output version information and exit",
    "",
    "FILES are 'FILE1 FILE2' or 'DIR1 DIR2' or 'DIR FILE...' or 'FILE... DIR'.",
    "If --from-file or --to-file is given, there are no restrictions on FILE(s).",
    "If a FILE is '-', read standard input.",
    "Exit status is 0 if inputs are the same, 1 if different, 2 if trouble.",
};

// The head and the option table are literal text, so a change to a help line must be made in
// help_entries as well. The tail comes from the library function, so the contact text is not
// repeated here.
std::string expected_help() {
  std::string s =
      "Usage: diff [OPTION]... FILES\n"
      "Compare FILES line by line.\n\n"
      "Mandatory arguments to long options are mandatory for short options too.\n";
  for (std::string entry : help_entries) {
    // Lines ended by a newline are indented; the last one only when it
    // begins like an option.
    size_t start = 0;
    // This writes every line of an entry but the last. For the two-line --label entry it writes
    // the option line, and "(can be repeated)" with its leading blanks is left for last.
    for (size_t nl; (nl = entry.find('\n', start)) != std::string::npos; start = nl + 1)
      s += "  " + entry.substr(start, nl - start) + "\n";
    std::string last = entry.substr(start);
    // An option or an already indented line moves two columns in, so "-q, --brief" is indented,
    // while a sentence such as "If a FILE is '-', read standard input." stays at the margin. An
    // empty entry gives just a newline, the gap between groups.
    if (!last.empty() && (last[0] == ' ' || last[0] == '-')) s += "  ";
    s += last + "\n";
  }
  return s + captured_stdout(emit_bug_reporting_address);
}

std::string expected_version() {
  static char const *const authors[] = {"Maren Holloway", "Tobias Achterberg", "Ines Carvalho",
                                        "Desmond Okafor", "Yuki Tanabe",       nullptr};
  return captured_stdout([] { version_etc(stdout, "diff", "Linewright", "3.3", authors); });
}

TEST(DiffCli, Help) {
  std::string const help = expected_help();
  // --help takes effect as soon as the parser reaches it, so a later unknown option or one operand
  // too many no longer matters. ParserComplaints checks the reverse order, where the unknown
  // option comes first and wins.
  struct {
    char const *name;
    std::vector<std::string> args;
  } const cases[] = {
      {"alone", {"--help"}},
      {"abbreviated", {"--he"}},
      {"before an unknown option", {"--help", "--bogus"}},
      {"after other options and operands", {"-u", "a", "--help", "b", "c"}},
  };
  for (auto const &c : cases) {
    run_result r = run_diff(c.args);
    EXPECT_EQ(r.out, help) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.status, 0) << c.name;
  }
}

TEST(DiffCli, Version) {
  std::string const version = expected_version();
  // The expected text is itself produced by library code, so its first line and the author list
  // are checked against literals; comparing the two outputs alone could not show a mistake common
  // to both.
  ASSERT_EQ(version.substr(0, version.find('\n')), "diff (Linewright) 3.3");
  EXPECT_NE(version.find("Written by Maren Holloway, Tobias Achterberg, Ines Carvalho,\n"
                         "Desmond Okafor, and Yuki Tanabe.\n"),
            std::string::npos);
  for (auto const &args : std::vector<std::vector<std::string>>{
           {"--version"}, {"-v"}, {"--vers"}, {"-v", "--bogus"}, {"a", "-v"}}) {
    run_result r = run_diff(args);
    EXPECT_EQ(r.out, version) << args[0];
    EXPECT_EQ(r.err, "") << args[0];
    EXPECT_EQ(r.status, 0) << args[0];
  }
}

TEST(DiffCli, HelpAndVersionOnAFullDevice) {
  for (char const *option : {"--help", "--version"}) {
    run_options o;
    o.args = {option};
    o.argv0 = "diff";
    o.env = {"LC_ALL=C"};
    o.stdout_path = "/dev/full";
    run_result r = run_program("diff", o);
    EXPECT_EQ(r.status, 2) << option;
    // The failure may be noticed at a write or only when the stream is closed, so either wording
    // is accepted. The status must be 2 in both cases, because lost output must not pass for
    // success.
    EXPECT_TRUE(r.err == "diff: write failed\n" ||
                r.err == "diff: standard output: No space left on device\n")
        << option << ": " << r.err;
  }
}

struct error_case {
  char const *name;
  std::vector<std::string> args;
  std::string err;
};

// Usage and fatal errors alike must leave standard output empty and exit with 2. As standard error
// is compared whole, a complaint about opening the operands would show up too, so the command line
// has to be refused before that.
void expect_errors(std::vector<error_case> const &cases, std::string const &cwd = "") {
  for (auto const &c : cases) {
    run_result r = run_diff(c.args, cwd);
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.status, 2) << c.name;
  }
}

// MESSAGE comes without prefix and newline: "extra operand 'c'" becomes "diff: extra operand 'c'"
// with the help hint on a second line.
std::string usage_error(std::string const &message) {
  return "diff: " + message + "\n" + try_line;
}

TEST(DiffCli, ConflictingOptions) {
  // Two different styles conflict however they are asked for: -C 2 stands for context output, and
  // -D or --line-format choose a style too. The message names neither of the two.
  std::string const style = usage_error("conflicting output style options");
  // For options that take a value the second, differing value is blamed, so -S a -S b names b. An
  // empty value counts as given, as --changed-group-format= shows. -D sets group formats, so a
  // second name is reported as the format text made from it, line breaks included, and -D X also
  // clashes with --old-group-format. Likewise --line-format covers each line type, which leaves no
  // room for a different --new-line-format.
  expect_errors({
      {"context and unified", {"-c", "-u", "a", "b"}, style},
      {"unified and ed", {"-u", "-e", "a", "b"}, style},
      {"side by side and normal", {"-y", "--normal", "a", "b"}, style},
      {"ifdef and context count", {"-D", "X", "-C", "2", "a", "b"}, style},
      {"line format and unified", {"--line-format=%L", "-u", "a", "b"}, style},
      {"merge assist and rcs", {"--sidemerge-merge-assist", "-n", "a", "b"}, style},
      {"forward ed and ed", {"-f", "--ed", "a", "b"}, style},
      {"-p does not excuse two styles", {"-p", "-u", "-c", "a", "b"}, style},
      {"starting file", {"-S", "a", "-S", "b", "a", "b"},
       usage_error("conflicting -S option value 'b'")},
      {"-D and a group format", {"-D", "X", "--old-group-format=Y", "a", "b"},
       usage_error("conflicting --old-group-format option value 'Y'")},
      {"two -D names", {"-D", "X", "-D", "Y", "a", "b"},
       usage_error("conflicting -D option value '#ifndef Y\n%<#endif /* ! Y */\n'")},
      {"two line formats", {"--line-format=a", "--line-format=b", "a", "b"},
       usage_error("conflicting --line-format option value 'b'")},
      {"line format then one line type", {"--line-format=a", "--new-line-format=b", "a", "b"},
       usage_error("conflicting --new-line-format option value 'b'")},
      {"changed group format", {"--changed-group-format=a", "--changed-group-format=", "a", "b"},
       usage_error("conflicting --changed-group-format option value ''")},
      {"from-file twice", {"--from-file=x", "--from-file=y"},
       usage_error("conflicting --from-file option value 'y'")},
      {"to-file twice", {"--to-file=x", "--to-file=y"},
       usage_error("conflicting --to-file option value 'y'")},
  });
}

TEST(DiffCli, InvalidNumbers) {
  auto context = [](std::string const &a) { return usage_error("invalid context length '" + a + "'"); };
  auto width = [](std::string const &a) { return usage_error("invalid width '" + a + "'"); };
  auto horizon = [](std::string const &a) { return usage_error("invalid horizon length '" + a + "'"); };
  auto tabsize = [](std::string const &a) { return usage_error("invalid tabsize '" + a + "'"); };
  // INT64_MAX / 4 rounds down to 2305843009213693951, so this is 2305843009213693952. It still
  // fits a signed 64-bit number, so it has to be refused by a bound on the option and not by an
  // overflow check.
  std::string const above_bound = std::to_string(INT64_MAX / 4 + 1);
  // The sign itself is refused, since -0 fails too, and a blank before the minus does not hide it.
  // Anything after the digits fails, as does an empty argument; zero is refused for widths and tab
  // sizes. 18446744073709551615 is the largest unsigned 64-bit number, which would turn into -1 in
  // a signed one, and the long runs of nines fit neither. With -u -C y the bad length is reported,
  // not the clash of styles.
  expect_errors({
      {"context letters", {"-C", "x", "a", "b"}, context("x")},
      {"context trailing letters", {"--context=3x", "a", "b"}, context("3x")},
      {"unified trailing space", {"-U", "3 ", "a", "b"}, context("3 ")},
      {"context minus", {"-U", "-1", "a", "b"}, context("-1")},
      {"context minus zero", {"--unified=-0", "a", "b"}, context("-0")},
      {"context spaced minus", {"-C", " -5", "a", "b"}, context(" -5")},
      {"context empty", {"-C", "", "a", "b"}, context("")},
      {"context checked before style", {"-u", "-C", "y", "a", "b"}, context("y")},
      {"width zero", {"-W", "0", "a", "b"}, width("0")},
      {"width trailing", {"--width=80x", "a", "b"}, width("80x")},
      {"width minus", {"-W", "-80", "a", "b"}, width("-80")},
      {"width empty", {"--width=", "a", "b"}, width("")},
      {"width above bound", {"-W", above_bound, "a", "b"}, width(above_bound)},
      {"width largest unsigned", {"-W", "18446744073709551615", "a", "b"},
       width("18446744073709551615")},
      {"width overflowing", {"-W", "99999999999999999999999", "a", "b"},
       width("99999999999999999999999")},
      {"horizon trailing", {"--horizon-lines=1x", "a", "b"}, horizon("1x")},
      {"horizon minus", {"--horizon-lines=-1", "a", "b"}, horizon("-1")},
      {"tabsize zero", {"--tabsize=0", "a", "b"}, tabsize("0")},
      {"tabsize minus", {"--tabsize=-8", "a", "b"}, tabsize("-8")},
      {"tabsize trailing", {"--tabsize", "4x", "a", "b"}, tabsize("4x")},
      {"tabsize above bound", {"--tabsize=" + above_bound, "a", "b"}, tabsize(above_bound)},
      {"tabsize overflowing", {"--tabsize=99999999999999999999999", "a", "b"},
       tabsize("99999999999999999999999")},
  });
}

TEST(DiffCli, FatalErrors) {
  // These errors come without the help hint, so usage_error is not used. Two labels are allowed,
  // one for each file, and -W and --tabsize are refused when repeated with another value. The
  // unreadable pattern file is reported alone, so diff must stop there and not go on to a and b.
  expect_errors({
      {"third label", {"-L", "a", "-L", "b", "--label=c", "a", "b"},
       "diff: too many file label options\n"},
      {"two widths", {"-W", "80", "-W", "90", "a", "b"}, "diff: conflicting width options\n"},
      {"two tab sizes", {"--tabsize=4", "--tabsize=8", "a", "b"},
       "diff: conflicting tabsize options\n"},
      {"from-file and to-file", {"--from-file=a", "--to-file=b", "c"},
       "diff: --from-file and --to-file both specified\n"},
      {"unreadable exclusion file", {"-X", "/nonexistent/patterns", "a", "b"},
       "diff: /nonexistent/patterns: No such file or directory\n"},
  });
}

TEST(DiffCli, Operands) {
  // A missing operand is reported after the last argument, once options have been moved ahead of
  // operands: "a -u" is read as "-u a", so a is named. With no arguments only the program name is
  // left to name. Too many operands are reported by the third, so "a -q b c d" names c and not d.
  expect_errors({
      {"none", {}, usage_error("missing operand after 'diff'")},
      {"one", {"a"}, usage_error("missing operand after 'a'")},
      {"only options", {"-u", "-i"}, usage_error("missing operand after '-i'")},
      {"one after the options", {"a", "-u"}, usage_error("missing operand after 'a'")},
      {"after end of options", {"--", "-u"}, usage_error("missing operand after '-u'")},
      {"three", {"a", "b", "c"}, usage_error("extra operand 'c'")},
      {"four", {"a", "-q", "b", "c", "d"}, usage_error("extra operand 'c'")},
  });
}

TEST(DiffCli, ParserComplaints) {
  // The option parser stops at the first bad argument, so --bogus is reported even with --help
  // behind it. "--no" fits three options and the message lists them all, so a new option whose
  // name starts with "no" would change the expected text.
  expect_errors({
      {"unknown short option", {"-k", "a", "b"}, "diff: invalid option -- 'k'\n" + try_line},
      {"unknown long option", {"--bogus", "a", "b"},
       "diff: unrecognized option '--bogus'\n" + try_line},
      {"unknown option before --help", {"--bogus", "--help"},
       "diff: unrecognized option '--bogus'\n" + try_line},
      {"missing short argument", {"a", "b", "-C"},
       "diff: option requires an argument -- 'C'\n" + try_line},
      {"missing long argument", {"a", "b", "--width"},
       "diff: option '--width' requires an argument\n" + try_line},
      {"argument not allowed", {"--help=yes"},
       "diff: option '--help' doesn't allow an argument\n" + try_line},
      {"ambiguous abbreviation", {"--no", "a", "b"},
       "diff: option '--no' is ambiguous; possibilities: '--no-dereference' "
       "'--no-ignore-file-name-case' '--normal'\n" +
           try_line},
  });
}

TEST(DiffCli, PosixlyCorrectStopsAtTheFirstOperand) {
  scratch_dir dir;
  dir.write("a", "x\n");
  dir.write("b", "y\n");
  run_result permuted = run_diff({"a", "b", "-q"}, dir.path());
  EXPECT_EQ(permuted.out, "Files a and b differ\n");
  EXPECT_EQ(permuted.status, 1);
  // The arguments are the same as above, but now the first operand ends the options, so -q counts
  // as a third operand and is refused instead of asking for the brief report.
  run_result strict = run_diff({"a", "b", "-q"}, dir.path(), {"POSIXLY_CORRECT=1"});
  EXPECT_EQ(strict.err, usage_error("extra operand '-q'"));
  EXPECT_EQ(strict.out, "");
  EXPECT_EQ(strict.status, 2);
}

// The engine's own words for PATTERN under diff's syntax.
std::string engine_complaint(std::string const &pattern) {
  // re_compile_pattern takes its syntax from this global variable, so it has to be set before the
  // call. The bits must match those diff uses, or a pattern could be good here and bad there. The
  // setting stays in force in the test program afterwards.
  re_syntax_options = RE_BK_PLUS_QM | RE_CHAR_CLASSES | RE_HAT_LISTS_NOT_NEWLINE |
                      RE_INTERVALS | RE_NEWLINE_ALT | RE_NO_POSIX_BACKTRACKING;
  // Zeroing lets the compiler allocate the buffer itself, and regfree then finds only null or
  // allocated pointers, even after a failed compilation.
  re_pattern_buffer buffer = {};
  char const *complaint = re_compile_pattern(pattern.data(), pattern.size(), &buffer);
  regfree(&buffer);
  return complaint ? complaint : "";
}

TEST(DiffCli, BadPatternIsReportedAndTheRunGoesOn) {
  scratch_dir dir;
  dir.write("a", "one\n#x\n");
  dir.write("b", "one\n#y\n");
  // A bad pattern costs a message but does not raise the status to 2. The good ^# given before
  // a\{1 still hides the change from #x to #y, so that status is 0; with only a bad pattern the
  // same files differ and give 1.
  struct {
    char const *name;
    std::vector<std::string> args;
    std::string bad, out;
    int status;
  } const cases[] = {
      {"alone, same files", {"-I", "[", "a", "a"}, "[", "", 0},
      {"function line pattern", {"-F", "\\(", "a", "a"}, "\\(", "", 0},
      {"earlier pattern kept", {"-I", "^#", "-I", "a\\{1", "a", "b"}, "a\\{1", "", 0},
      {"differing files", {"-I", "\\)", "a", "b"}, "\\)", "2c2\n< #x\n---\n> #y\n", 1},
  };
  for (auto const &c : cases) {
    std::string const complaint = engine_complaint(c.bad);
    // This guards the table: for a pattern that the engine accepts there would be no complaint to
    // expect from diff.
    ASSERT_NE(complaint, "") << c.name;
    run_result r = run_diff(c.args, dir.path());
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "diff: " + c.bad + ": " + complaint + "\n") << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

TEST(DiffCli, FromFileAndToFile) {
  scratch_dir dir;
  dir.write("f", "a\n");
  dir.write("same", "a\n");
  dir.write("other", "b\n");
  // The status is the largest of the single comparisons: same gives 0 and other gives 1, so
  // together 1. A missing file gives 2, yet the operand after it is still compared. Without
  // operands there is nothing to compare and the status is 0, where a plain run would report a
  // missing operand. --to-file puts f second, so the line of other appears on the < side.
  struct {
    char const *name;
    std::vector<std::string> args;
    std::string out, err;
    int status;
  } const cases[] = {
      {"from-file without operands", {"--from-file=f"}, "", "", 0},
      {"to-file without operands", {"--to-file=f"}, "", "", 0},
      {"from-file, same", {"--from-file=f", "same"}, "", "", 0},
      {"from-file, largest status", {"--from-file", "f", "same", "other"},
       "1c1\n< a\n---\n> b\n", "", 1},
      {"to-file reverses the sides", {"--to-file=f", "other"}, "1c1\n< b\n---\n> a\n", "", 1},
      {"trouble does not stop the others", {"--from-file=f", "missing", "other"},
       "1c1\n< a\n---\n> b\n", "diff: missing: No such file or directory\n", 2},
      {"many operands are fine", {"-q", "--to-file=f", "same", "same", "other"},
       "Files other and f differ\n", "", 1},
      {"digits alone keep the normal format", {"-5", "f", "other"}, "1c1\n< a\n---\n> b\n", "",
       1},
  };
  for (auto const &c : cases) {
    // Running inside the directory lets the operands be bare names, which come back unchanged in
    // messages such as "Files other and f differ".
    run_result r = run_diff(c.args, dir.path());
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

}  // namespace
