// sidemerge's command line and its bad input: the non-interactive run that
// becomes diff -y, help and version, usage errors, operands it refuses or
// expands, failing files and streams, and diff programs that misbehave
// (scripted fakes). No run may leave its temporary file behind.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/sidemerge_rows.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// The fixture builds a small tree of inputs and fake diff programs, runs sidemerge inside it, and
// compares the screen, the error text and the status. Most cases are cli_case rows that run_table
// feeds through one loop, which also looks for leftovers in a private temporary directory. Runs
// that need a check or a setting the rows lack, such as the ending signal, set up their options by
// hand. Rows of one table share the tree, so a file changed by one row is seen by the next, except
// OUT, which is removed before each row.
std::string const try_line = "sidemerge: Try 'sidemerge --help' for more information.\n";

// Rows are filled by position, so a new field belongs at the end; anywhere else it would shift the
// values in existing rows. The defaults let a row stop at want_status, and {} skips a field on the
// way to a later one. In "screen_closed", for example, the three {} skip env and both paths, and
// "false, false, true" then sets want_no_output_file, close_stdin and close_stdout.
struct cli_case {
  char const *name;
  std::vector<std::string> args;
  std::string replies;
  std::string want_out;
  std::string want_err;
  int want_status;
  std::vector<std::string> env = {};
  std::string stdin_path = {};   // relative to the fixture directory
  std::string stdout_path = {};  // e.g. /dev/full
  bool want_no_output_file = false;
  bool close_stdin = false;
  bool close_stdout = false;
  std::string want_output = "-";  // the output file afterwards; "-": not checked
};

class SidemergeCli : public testing::Test {
 protected:
  // L, S and D/R have the same text and R differs in its second line, so L with S gives no hunk
  // while L with R, or D/R with R, gives exactly one. D2 stays empty so that looking up an entry
  // in it fails.
  void SetUp() override {
    dir.write("L", "one\ntwo\nthree\n");
    dir.write("R", "one\nTWO\nthree\n");
    dir.write("S", "one\ntwo\nthree\n");
    dir.write("D/R", "one\ntwo\nthree\n");
    make_dirs(dir / "D2");
    make_dirs(dir / "tmp");
    // Diff programs that misbehave, each one way.
    fake("malformed", "printf 'x1,1\\n'\n");
    fake("badcount", "printf 'c1;1\\nrow\\n'\n");
    // The format pads the number 1 with zeros to 300 digits, which makes a line of 303 characters
    // before its newline.
    fake("overlong", "printf 'i1,%0300d\\n' 1\n");
    fake("unterminated", "printf 'i1,1'\n");
    // The block itself is complete and well formed; only the exit status is bad. That is why its
    // three rows reach the screen before the failure is reported.
    fake("exit3", "printf 'i3,3\\n1\\n2\\n3\\n'\nexit 3\n");
    // $$ is the shell's own process number, so the fake ends by a signal and has no exit status to
    // report.
    fake("killed", "kill -TERM $$\n");
    // Claims nine lines on each side, while L and R hold three.
    fake("longclaim", "printf 'i9,9\\nrow\\n'\nexit 0\n");
    // Binary files whose names make diff's message longer than any block line.
    dir.write(long_name + "1", std::string("a\0b\n", 4));
    // The explicit length of 4 keeps the zero byte and what follows it; built from the literal
    // alone, the string would end after "a". The zero byte is what makes diff treat the file as
    // binary.
    dir.write(long_name + "2", std::string("a\0c\n", 4));
  }

  // With the digit added, each name has 151 characters, so the message "Binary files ... and ...
  // differ" comes to 328 bytes with its newline.
  std::string const long_name = std::string(150, 'n');

  // The body is shell text, so a newline meant for printf is written as a doubled backslash and n
  // in the C++ source. The mode must include execute permission, because the tests start the
  // script directly as ./NAME.
  void fake(std::string const &name, std::string const &body) {
    std::string path = dir.write(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
  }

  // Lists what is left in the directory that TMPDIR names during the runs. The order is whatever
  // readdir gives, which does not matter when comparing with an empty list.
  std::vector<std::string> tmp_entries() {
    std::vector<std::string> names;
    if (DIR *d = opendir((dir / "tmp").c_str())) {
      while (dirent *e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }

  void run_table(std::vector<cli_case> const &cases) {
    for (auto const &c : cases) {
      // A file left by the row before could satisfy want_output or break want_no_output_file.
      // Nothing removes OUT after the last row, so a test can still read that row's result once
      // the table is done.
      unlink((dir / "OUT").c_str());
      run_options o;
      o.args = c.args;
      o.argv0 = "sidemerge";
      o.cwd = dir.path();
      o.stdin_data = c.replies;
      if (!c.stdin_path.empty()) o.stdin_path = dir / c.stdin_path;
      o.stdout_path = c.stdout_path;
      o.close_stdin = c.close_stdin;
      o.close_stdout = c.close_stdout;
      o.env = c.env;
      // The slash binds tighter than the plus, so the path is joined first and then put after
      // "TMPDIR=". Setting it keeps the search for leftovers apart from other processes' temporary
      // files.
      o.env.push_back("TMPDIR=" + dir / "tmp");
      // Names an editor that does not exist, so that no run can open one from the environment of
      // whoever runs the tests and wait for it.
      o.env.push_back("EDITOR=" + dir / "nonexistent-editor");
      run_result r = run_program("sidemerge", o);
      EXPECT_EQ(r.out, c.want_out) << c.name;
      EXPECT_EQ(r.err, c.want_err) << c.name;
      EXPECT_EQ(r.status, c.want_status) << c.name;
      // The mark is "-" and not the empty string, because an empty output file is a result a row
      // may want to ask for.
      if (c.want_output != "-") {
        EXPECT_EQ(read_file(dir / "OUT"), c.want_output) << c.name;
      }
      if (c.want_no_output_file) {
        EXPECT_FALSE(file_exists(dir / "OUT")) << c.name;
      }
      EXPECT_EQ(tmp_entries(), std::vector<std::string>{}) << c.name;
    }
  }

  // What this project's diff prints for ARGS, run in the fixture directory.
  run_result diff(std::vector<std::string> const &args) {
    run_options o;
    o.args = args;
    o.cwd = dir.path();
    return run_program("diff", o);
  }

  scratch_dir dir;
};

// Without -o the program becomes diff -y with the translated options in
// front of "-y -- FILE1 FILE2".
TEST_F(SidemergeCli, NonInteractive) {
  struct row {
    char const *name;
    std::vector<std::string> args;
    std::vector<std::string> diff_args;
  } const cases[] = {
      {"plain", {"L", "R"}, {"-y", "--", "L", "R"}},
      {"suppress", {"-s", "L", "R"}, {"--suppress-common-lines", "-y", "--", "L", "R"}},
      {"crossed_letters", {"-W", "-w", "80", "L", "R"}, {"-w", "-W", "80", "-y", "--", "L", "R"}},
      {"left_column_and_tabs",
       {"-l", "--tabsize=4", "-t", "L", "R"},
       {"--left-column", "--tabsize", "4", "-t", "-y", "--", "L", "R"}},
      {"same_files", {"L", "S"}, {"-y", "--", "L", "S"}},
      {"options_after_operands", {"L", "R", "-i"}, {"-i", "-y", "--", "L", "R"}},
  };
  // The expected text comes from a real diff run in the same directory, so this test checks the
  // translation of options and not the layout of the columns. Note the crossed letters: -W here is
  // diff's -w (ignore white space), and -w 80 is diff's -W 80 (width).
  for (auto const &c : cases) {
    run_options o;
    o.args = c.args;
    o.cwd = dir.path();
    run_result got = run_program("sidemerge", o);
    run_result want = diff(c.diff_args);
    EXPECT_EQ(got.out, want.out) << c.name;
    EXPECT_EQ(got.err, want.err) << c.name;
    EXPECT_EQ(got.status, want.status) << c.name;
    // Two runs that both printed nothing would compare equal. Even the identical pair prints its
    // common lines under -y, so empty output means that no comparison took place.
    EXPECT_FALSE(want.out.empty()) << c.name;
  }
}

TEST_F(SidemergeCli, HelpAndVersion) {
  // No argv0 is given, so the usage line shows the full path of the binary, and want_start has to
  // be built from bin_path.
  run_result help = run_program("sidemerge", {"--help"});
  std::string const want_start =
      "Usage: " + bin_path("sidemerge") +
      " [OPTION]... FILE1 FILE2\n"
      "Side-by-side merge of differences between FILE1 and FILE2.\n"
      "\n"
      "Mandatory arguments to long options are mandatory for short options too.\n"
      "  -o, --output=FILE            operate interactively, sending output to FILE\n"
      "\n"
      "  -i, --ignore-case            consider upper- and lower-case to be the same\n"
      "  -E, --ignore-tab-expansion   ignore changes due to tab expansion\n"
      "  -Z, --ignore-trailing-space  ignore white space at line end\n"
      "  -b, --ignore-space-change    ignore changes in the amount of white space\n"
      "  -W, --ignore-all-space       ignore all white space\n"
      "  -B, --ignore-blank-lines     ignore changes whose lines are all blank\n"
      "  -I, --ignore-matching-lines=RE  ignore changes all whose lines match RE\n"
      "      --strip-trailing-cr      strip trailing carriage return on input\n"
      "  -a, --text                   treat all files as text\n"
      "\n"
      "  -w, --width=NUM              output at most NUM (default 130) print columns\n"
      "  -l, --left-column            output only the left column of common lines\n"
      "  -s, --suppress-common-lines  do not output common lines\n"
      "\n"
      "  -t, --expand-tabs            expand tabs to spaces in output\n"
      "      --tabsize=NUM            tab stops at every NUM (default 8) print columns\n"
      "\n"
      "  -d, --minimal                try hard to find a smaller set of changes\n"
      "  -H, --speed-large-files      assume large files, many scattered small changes\n"
      "      --diff-program=PROGRAM   use PROGRAM to compare files\n"
      "\n"
      "      --help                   display this help and exit\n"
      "  -v, --version                output version information and exit\n"
      "\n"
      "If a FILE is '-', read standard input.\n"
      "Exit status is 0 if inputs are the same, 1 if different, 2 if trouble.\n"
      "\nReport bugs to: ";
  // Compares only as many characters as want_start has, which leaves the address after "Report
  // bugs to: " open. Shorter help text makes substr return less and fails the comparison.
  EXPECT_EQ(help.out.substr(0, want_start.size()), want_start);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);

  for (char const *option : {"-v", "--version"}) {
    run_result version = run_program("sidemerge", {option});
    EXPECT_EQ(version.out.substr(0, version.out.find('\n') + 1), "sidemerge (Linewright) 3.3\n");
    EXPECT_NE(version.out.find("\nWritten by "), std::string::npos);
    EXPECT_EQ(version.status, 0);
  }
}

TEST_F(SidemergeCli, UsageErrors) {
  // "missing operand after" names the last argument, or the program itself when there is none: 'L'
  // for "-o OUT L", 'sidemerge' for an empty line. The one_operand row also demands that OUT was
  // not created, so the operands must be counted before the output is opened.
  run_table({
      {"no_operands", {}, "", "", "sidemerge: missing operand after 'sidemerge'\n" + try_line, 2},
      {"one_operand",
       {"-o", "OUT", "L"},
       "",
       "",
       "sidemerge: missing operand after 'L'\n" + try_line,
       2,
       {},
       {},
       {},
       true},
      {"three_operands", {"L", "R", "S"}, "", "", "sidemerge: extra operand 'S'\n" + try_line, 2},
      {"unknown_option",
       {"-x", "L", "R"},
       "",
       "",
       "sidemerge: invalid option -- 'x'\n" + try_line,
       2},
      {"missing_argument",
       {"L", "R", "-o"},
       "",
       "",
       "sidemerge: option requires an argument -- 'o'\n" + try_line,
       2},
      {"unknown_long_option",
       {"--frobnicate", "L", "R"},
       "",
       "",
       "sidemerge: unrecognized option '--frobnicate'\n" + try_line,
       2},
  });
}

TEST_F(SidemergeCli, Operands) {
  // A hard link gives R a second name with no link to follow. The output_linked_to_right row can
  // be refused only by comparing the files' identity, not their paths.
  ASSERT_EQ(link((dir / "R").c_str(), (dir / "Rlink").c_str()), 0);
  // The screen of a merge with one hunk: a common row, the changed row, the "%" prompt, and, once
  // the reply is taken, the last common row.
  std::string const merged_screen = side_row("one", ' ', "one") + side_row("two", '|', "TWO") +
                                    "%" + side_row("three", ' ', "three");
  run_table({
      {"stdin_left",
       {"-o", "OUT", "-", "R"},
       "",
       "",
       "sidemerge: cannot interactively merge standard input\n",
       2,
       {},
       {},
       {},
       true},
      {"stdin_right",
       {"-o", "OUT", "L", "-"},
       "",
       "",
       "sidemerge: cannot interactively merge standard input\n",
       2,
       {},
       {},
       {},
       true},
      {"both_directories",
       {"-o", "OUT", "D", "D2"},
       "",
       "",
       "sidemerge: both files to be compared are directories\n",
       2,
       {},
       {},
       {},
       true},
      {"directory_entry_missing",
       {"-o", "OUT", "D2", "R"},
       "",
       "",
       "sidemerge: D2/R: No such file or directory\n",
       2,
       {},
       {},
       {},
       true},
      {"directory_right_entry_missing",
       {"-o", "OUT", "L", "D"},
       "",
       "",
       "sidemerge: D/L: No such file or directory\n",
       2,
       {},
       {},
       {},
       true},
      {"missing_left",
       {"-o", "OUT", "nofile", "R"},
       "",
       "",
       "sidemerge: nofile: No such file or directory\n",
       2,
       {},
       {},
       {},
       true},
      {"missing_right",
       {"-o", "OUT", "L", "nofile"},
       "",
       "",
       "sidemerge: nofile: No such file or directory\n",
       2,
       {},
       {},
       {},
       true},
      {"output_in_missing_directory",
       {"-o", "nodir/OUT", "L", "R"},
       "",
       "",
       "sidemerge: nodir/OUT: No such file or directory\n",
       2},
      // Creating the output must not empty an input before it is read.
      {"output_is_left",
       {"-o", "L", "L", "R"},
       "",
       "",
       "sidemerge: the output file is one of the files to be merged\n",
       2},
      {"output_is_right_in_directory",
       {"-o", "D/R", "D", "R"},
       "",
       "",
       "sidemerge: the output file is one of the files to be merged\n",
       2},
      {"output_linked_to_right",
       {"-o", "Rlink", "L", "R"},
       "",
       "",
       "sidemerge: the output file is one of the files to be merged\n",
       2},
      // A directory stands for its entry named like the other operand.
      {"directory_left", {"-o", "OUT", "D", "R"}, "r\n", merged_screen, "", 1},
      {"directory_left_slash", {"-o", "OUT", "D/", "R"}, "r\n", merged_screen, "", 1},
  });
  // OUT is still the one from the last row, D/ against R. The reply "r" took the right side of the
  // hunk, hence "TWO" from R and not "two" from D/R.
  EXPECT_EQ(read_file(dir / "OUT"), "one\nTWO\nthree\n");
  // The rows above named L, D/R and a link to R as output files. Their contents must be intact,
  // which shows that the refusal came before anything was truncated.
  EXPECT_EQ(read_file(dir / "L"), "one\ntwo\nthree\n");
  EXPECT_EQ(read_file(dir / "R"), "one\nTWO\nthree\n");
  EXPECT_EQ(read_file(dir / "D/R"), "one\ntwo\nthree\n");
}

// Failing streams: the output file, the screen, the replies.
TEST_F(SidemergeCli, FailingStreams) {
  std::string const screen1 = side_row("one", ' ', "one") + side_row("two", '|', "TWO") + "%";
  // The point at which a failure shows differs from row to row. A full output file is noticed only
  // after the whole screen has been printed, since so short a text waits in a buffer. With the
  // replies closed, the merge stops at the prompt, and OUT keeps "one", the common line before the
  // first hunk. For unreadable replies, standard input is the directory D, which opens but fails
  // on read.
  run_table({
      {"output_full",
       {"-o", "/dev/full", "L", "R"},
       "l\n",
       screen1 + side_row("three", ' ', "three"),
       "sidemerge: write failed: No space left on device\n",
       2},
      {"output_full_identical",
       {"-o", "/dev/full", "L", "S"},
       "",
       side_row("one", ' ', "one") + side_row("two", ' ', "two") + side_row("three", ' ', "three"),
       "sidemerge: write failed: No space left on device\n",
       2},
      {"screen_full",
       {"-o", "OUT", "L", "R"},
       "l\n",
       "",
       "sidemerge: write failed: No space left on device\n",
       2,
       {},
       {},
       "/dev/full"},
      {"screen_full_identical",
       {"-o", "OUT", "L", "S"},
       "",
       "",
       "sidemerge: write failed: No space left on device\n",
       2,
       {},
       {},
       "/dev/full"},
      // A closed descriptor must not become the output file or an input.
      {"screen_closed",
       {"-o", "OUT", "L", "R"},
       "l\n",
       "",
       "sidemerge: write failed: Bad file descriptor\n",
       2,
       {},
       {},
       {},
       false,
       false,
       true,
       "one\n"},
      {"replies_closed",
       {"-o", "OUT", "L", "R"},
       "",
       screen1,
       "sidemerge: merge not finished: OUT holds the first 0 of 1 hunk\n",
       2,
       {},
       {},
       {},
       false,
       true,
       false,
       "one\n"},
      {"replies_unreadable",
       {"-o", "OUT", "L", "R"},
       "",
       side_row("one", ' ', "one") + side_row("two", '|', "TWO") + "%",
       "sidemerge: read failed: Is a directory\n",
       2,
       {},
       "D"},
  });
}

// A screen whose reader is gone: the broken pipe is a trapped signal, so
// the program cleans up and dies by it, keeping what was merged.
TEST_F(SidemergeCli, ScreenReaderGone) {
  // Set up by hand because a cli_case has no field for a reader that went away, and run_table does
  // not look at the signal.
  run_options o;
  o.args = {"-o", "OUT", "L", "R"};
  o.argv0 = "sidemerge";
  o.cwd = dir.path();
  o.stdin_data = "l\n";
  o.close_stdout_reader = true;
  o.env = {"TMPDIR=" + dir / "tmp"};
  run_result r = run_program("sidemerge", o);
  EXPECT_EQ(r.signal, SIGPIPE);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(dir / "OUT"), "one\n");
  // Dying by a signal skips the normal exit path, so an empty directory here shows that the
  // signal's handling removed the temporary file as well.
  EXPECT_EQ(tmp_entries(), std::vector<std::string>{});
}

// With standard input closed, the left file would take its descriptor, and
// what follows its first block would be read as replies ("r" lines here).
TEST_F(SidemergeCli, ClosedRepliesAreNotTheLeftFile) {
  std::string body;
  // Adds 80000 bytes, far more than one read of a usual stdio buffer takes, so plenty of "r" lines
  // would remain to be read through the shared descriptor.
  for (int i = 0; i < 40000; i++) body += "r\n";
  dir.write("BIGL", "a\n" + body);
  dir.write("BIGR", "b\n" + body);
  run_options o;
  o.args = {"-o", "OUT", "BIGL", "BIGR"};
  o.argv0 = "sidemerge";
  o.cwd = dir.path();
  o.close_stdin = true;
  o.env = {"TMPDIR=" + dir / "tmp"};
  run_result r = run_program("sidemerge", o);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "sidemerge: merge not finished: OUT holds the first 0 of 1 hunk\n");
  // The files differ in their first line, so no common line comes before the hunk and the output
  // is empty. In the replies_closed row above, it held "one".
  EXPECT_EQ(read_file(dir / "OUT"), "");
}

// Diff programs that print what the merge cannot take, or fail.
TEST_F(SidemergeCli, MisbehavingDiff) {
  // A complete line that does not parse is shown as it stands after the program's name; an
  // overlong or unterminated one gives status 2 without a message. A diff that cannot be started
  // is worded differently with and without -o: with it, diff is a subsidiary program; without it,
  // sidemerge itself becomes diff, so the failure is reported as a plain system error on the path.
  run_table({
      {"malformed_line",
       {"--diff-program=./malformed", "-o", "OUT", "L", "R"},
       "",
       "",
       "sidemerge: x1,1\n",
       2},
      {"bad_count",
       {"--diff-program=./badcount", "-o", "OUT", "L", "R"},
       "",
       "",
       "sidemerge: c1;1\n",
       2},
      {"overlong_line", {"--diff-program=./overlong", "-o", "OUT", "L", "R"}, "", "", "", 2},
      {"unterminated_line",
       {"--diff-program=./unterminated", "-o", "OUT", "L", "R"},
       "",
       "",
       "",
       2},
      {"exit_status_3",
       {"--diff-program=./exit3", "-o", "OUT", "L", "R"},
       "",
       "1\n2\n3\n",
       "sidemerge: subsidiary program './exit3' failed (exit status 3)\n",
       2},
      {"killed_by_signal",
       {"--diff-program=./killed", "-o", "OUT", "L", "R"},
       "",
       "",
       "sidemerge: subsidiary program './killed' failed\n",
       2},
      {"not_found",
       {"--diff-program=./no-such-diff", "-o", "OUT", "L", "R"},
       "",
       "",
       "sidemerge: subsidiary program './no-such-diff' not found\n",
       2},
      {"not_runnable",
       {"--diff-program=./L", "-o", "OUT", "L", "R"},
       "",
       "",
       "sidemerge: subsidiary program './L' could not be invoked\n",
       2},
      {"not_found_without_output",
       {"--diff-program=./no-such-diff", "L", "R"},
       "",
       "",
       "sidemerge: ./no-such-diff: No such file or directory\n",
       2},
      // A message of diff is shown whatever its length.
      {"long_message_line",
       {"-o", "OUT", long_name + "1", long_name + "2"},
       "",
       "Binary files " + long_name + "1 and " + long_name + "2 differ\n",
       "sidemerge: to merge these files line by line, treat them as text with -a\n"
       "sidemerge: subsidiary program 'diff' failed (exit status 2)\n",
       2},
      // Counts beyond the inputs' ends: the copy stops at the end quietly.
      {"inputs_shorter_than_counts",
       {"--diff-program=./longclaim", "-o", "OUT", "L", "R"},
       "",
       "row\n",
       "",
       0},
  });
  // Left by the last row, whose fake announces nine identical lines. The copy took the three lines
  // L has, "two" and not "TWO", and ended there with status 0.
  EXPECT_EQ(read_file(dir / "OUT"), "one\ntwo\nthree\n");
}

}  // namespace
