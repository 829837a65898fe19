// The merge loop on canned merge-assist streams: what reaches the output
// file and the screen for each reply, the reply parser's corner cases, ed
// headers with their line numbers, and the stream lines it must refuse.
#include <gtest/gtest.h>

#include <string>

#include "lib/progname.h"
#include "src/sidemerge/fatal.h"
#include "src/sidemerge/help.h"
#include "src/sidemerge/interact.h"
#include "src/sidemerge/settings.h"
#include "tests/support/files.h"

namespace {

struct merge_result {
  bool merged;
  std::string output;
  std::string screen;
};

// Runs interact on STREAM with the two inputs and the replies on stdin,
// its files in DIR: a death test's child exits inside interact, so the
// folder must belong to the parent, which removes it.
merge_result merge_in(scratch_dir const &dir, std::string const &stream, std::string const &left,
                      std::string const &right, std::string const &replies,
                      bool suppress = false) {
  settings = {};
  settings.suppress_common_lines = suppress;
  FILE *diff_in = fopen(dir.write("stream", stream).c_str(), "r");
  FILE *left_in = fopen(dir.write("left", left).c_str(), "r");
  FILE *right_in = fopen(dir.write("right", right).c_str(), "r");
  EXPECT_TRUE(freopen(dir.write("replies", replies).c_str(), "r", stdin));
  std::string out_path = dir / "out";
  FILE *out = fopen(out_path.c_str(), "w");
  merge_stream d = {};
  d.rows_of_runs = true;
  merge_side l = {}, r = {};
  l.name = "L";
  r.name = "R";
  lf_init(&d.filter, diff_in);
  lf_init(&l.filter, left_in);
  lf_init(&r.filter, right_in);
  testing::internal::CaptureStdout();
  merge_result result;
  merge_progress progress;
  result.merged = interact(&d, &l, &r, out, &progress) == MERGE_DONE;
  fflush(stdout);
  result.screen = testing::internal::GetCapturedStdout();
  lf_free(&d.filter);
  lf_free(&l.filter);
  lf_free(&r.filter);
  fclose(out);
  fclose(diff_in);
  fclose(left_in);
  fclose(right_in);
  result.output = read_file(out_path);
  return result;
}

merge_result merge(std::string const &stream, std::string const &left, std::string const &right,
                   std::string const &replies, bool suppress = false) {
  scratch_dir dir;
  return merge_in(dir, stream, left, right, replies, suppress);
}

// abc/x/y against abd/x/z/w: a change, an unchanged line, a change that
// adds a line on the right.
std::string const left3 = "abc\nx\ny\n";
std::string const right4 = "abd\nx\nz\nw\n";
std::string const stream3 = "c1,1\nabc | abd\ni1,1\nx  x\nc1,2\ny | z\n  > w\n";

// The screen of a run over stream3: PROMPTS1 and PROMPTS2 prompts at the
// two hunks, the unchanged row between them unless HIDDEN.
std::string screen3(int prompts1, int prompts2, bool hidden = false) {
  return "abc | abd\n" + std::string(prompts1, '%') + (hidden ? "" : "x  x\n") + "y | z\n  > w\n" +
         std::string(prompts2, '%');
}

TEST(SidemergeInteract, Replies) {
  testing::internal::CaptureStderr();
  give_help();
  size_t const help_size = testing::internal::GetCapturedStderr().size();
  struct row {
    char const *name;
    std::string replies;
    bool want_merged;
    std::string want_output;
    std::string want_screen;
    int want_helps;  // times the reply help was shown
  } const cases[] = {
      {"left_left", "l\nl\n", true, "abc\nx\ny\n", screen3(1, 1), 0},
      {"right_right", "r\n2\n", true, "abd\nx\nz\nw\n", screen3(1, 1), 0},
      {"one_two", "1\nr\n", true, "abc\nx\nz\nw\n", screen3(1, 1), 0},
      {"blanks_around", "  l \t\n\t r  \n", true, "abc\nx\nz\nw\n", screen3(1, 1), 0},
      {"junk_after_letter", "lx\nr\nl\n", true, "abd\nx\ny\n", screen3(2, 1), 1},
      {"empty_reply", "\nl\nl\n", true, "abc\nx\ny\n", screen3(2, 1), 1},
      {"unknown_reply", "x l\nl\nl\n", true, "abc\nx\ny\n", screen3(2, 1), 1},
      {"edit_junk", "ex\nq\n", false, "", "abc | abd\n%%", 1},
      {"edit_letter_junk", "e l x\nq\n", false, "", "abc | abd\n%%", 1},
      {"quit", "q\n", false, "", "abc | abd\n%", 0},
      {"quit_with_junk", "q q\nl\nq\n", false, "abc\nx\n", screen3(2, 1), 1},
      {"quit_after_one", "l\nq\n", false, "abc\nx\n", screen3(1, 1), 0},
      {"end_of_input", "", false, "", "abc | abd\n%", 0},
      // The last reply is taken without its newline; then the replies end.
      {"last_reply_without_newline", "l", false, "abc\nx\n", screen3(1, 1), 0},
      {"last_reply_with_blanks_without_newline", "l\nr ", true, "abc\nx\nz\nw\n",
       screen3(1, 1), 0},
      {"suppress", "s\nl\nl\n", true, "abc\nx\ny\n", screen3(2, 1, true), 0},
      {"suppress_then_verbose", "s\nv\nl\nl\n", true, "abc\nx\ny\n", screen3(3, 1), 0},
  };
  for (auto const &c : cases) {
    testing::internal::CaptureStderr();
    merge_result m = merge(stream3, left3, right4, c.replies);
    std::string err = testing::internal::GetCapturedStderr();
    int helps = 0;
    for (size_t at = 0; (at = err.find("q:\tQuit.\n", at)) != std::string::npos; at++) helps++;
    EXPECT_EQ(helps, c.want_helps) << c.name;
    EXPECT_EQ(err.size(), helps * help_size) << c.name;
    EXPECT_EQ(m.merged, c.want_merged) << c.name;
    EXPECT_EQ(m.output, c.want_output) << c.name;
    EXPECT_EQ(m.screen, c.want_screen) << c.name;
  }
}

// Unchanged runs come from the left file; with every hunk taken from the
// left too, the right file is passed over without being read at all. Its
// reads here would fail (it is open for writing only) and end the program.
TEST(SidemergeInteract, TheRightFileIsReadOnlyWhenItsLinesAreTaken) {
  scratch_dir dir;
  settings = {};
  FILE *diff_in = fopen(dir.write("stream", stream3).c_str(), "r");
  FILE *left_in = fopen(dir.write("left", left3).c_str(), "r");
  FILE *right_in = fopen(dir.write("right", right4).c_str(), "a");
  ASSERT_TRUE(freopen(dir.write("replies", "l\nl\n").c_str(), "r", stdin));
  std::string out_path = dir / "out";
  FILE *out = fopen(out_path.c_str(), "w");
  merge_stream d = {};
  d.rows_of_runs = true;
  merge_side l = {}, r = {};
  l.name = "L";
  r.name = "R";
  lf_init(&d.filter, diff_in);
  lf_init(&l.filter, left_in);
  lf_init(&r.filter, right_in);
  testing::internal::CaptureStdout();
  merge_progress progress;
  EXPECT_EQ(interact(&d, &l, &r, out, &progress), MERGE_DONE);
  fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), screen3(1, 1));
  fclose(out);
  EXPECT_EQ(read_file(out_path), left3);
  // The lines passed over are all of the right file's: 1 + 1 + 2.
  EXPECT_EQ(r.passed, 4);
  lf_free(&d.filter);
  lf_free(&l.filter);
  lf_free(&r.filter);
  fclose(diff_in);
  fclose(left_in);
  fclose(right_in);
}

TEST(SidemergeInteract, StreamForms) {
  // HEAD, COUNT m's, TAIL: appended piece by piece, which Release builds
  // compile without false overlap warnings.
  auto ms = [](char const *head, size_t count, char const *tail) {
    std::string s = head;
    s.append(count, 'm');
    s += tail;
    return s;
  };
  struct row {
    char const *name;
    std::string stream, left, right, replies;
    bool suppress;
    bool want_merged;
    std::string want_output, want_screen;
  } const cases[] = {
      {"identical", "i2,2\na  a\nb  b\n", "a\nb\n", "a\nb\n", "", false, true, "a\nb\n",
       "a  a\nb  b\n"},
      {"identical_hidden", "i2,2\na  a\nb  b\n", "a\nb\n", "a\nb\n", "", true, true, "a\nb\n", ""},
      {"empty_stream", "", "", "", "", false, true, "", ""},
      {"message_line", " Binary files L and R differ\n", "", "", "", false, true, "",
       "Binary files L and R differ\n"},
      // File names can make a message longer than any block line.
      {"long_message_line", ms(" ", 300, "\ni1,1\na  a\n"), "a\n", "a\n", "", false, true, "a\n",
       ms("", 300, "\na  a\n")},
      {"message_across_blocks", ms(" ", 3 * LF_BLOCK, "\n"), "", "", "", false, true, "",
       ms("", 3 * LF_BLOCK, "\n")},
      {"insert_only_left", "i1,1\na  a\nc0,2\n  > n\n  > m\n", "a\n", "a\nn\nm\n", "l\n", false,
       true, "a\n", "a  a\n  > n\n  > m\n%"},
      {"insert_only_right", "i1,1\na  a\nc0,2\n  > n\n  > m\n", "a\n", "a\nn\nm\n", "r\n", false,
       true, "a\nn\nm\n", "a  a\n  > n\n  > m\n%"},
      {"delete_only_right", "c2,0\nd <\ne <\ni1,1\nz  z\n", "d\ne\nz\n", "z\n", "r\n", false, true,
       "z\n", "d <\ne <\n%z  z\n"},
      // Unchanged runs of unequal counts (ignorable hunks folded in): the
      // left side's lines go out, the right side's are passed over.
      {"unequal_run", "i2,3\na  a\n  )\nb  b\nc1,1\nx | y\n", "a\nb\nx\n", "a\n\nb\ny\n", "r\n",
       false, true, "a\nb\ny\n", "a  a\n  )\nb  b\nx | y\n%"},
      // A last row whose lines both lack a newline.
      {"no_final_newline", "c1,1\nx | y", "x", "y", "r\n", false, true, "y", "x | y%"},
      {"inputs_shorter_than_counts", "i3,3\na  a\nb  b\nc  c\n", "a\n", "a\n", "", false, true,
       "a\n", "a  a\nb  b\nc  c\n"},
  };
  for (auto const &c : cases) {
    merge_result m = merge(c.stream, c.left, c.right, c.replies, c.suppress);
    EXPECT_EQ(m.merged, c.want_merged) << c.name;
    EXPECT_EQ(m.output, c.want_output) << c.name;
    EXPECT_EQ(m.screen, c.want_screen) << c.name;
  }
}

// Stream lines the loop cannot take: too long or unterminated end the merge
// quietly; a bad block line is a fatal error that prints the line.
TEST(SidemergeInteract, RefusedStreamLines) {
  struct row {
    char const *name;
    std::string stream;
  } const quiet[] = {
      {"overlong", "i1," + std::string(260, '1') + "\n"},
      {"unterminated", "i1,1"},
      {"unterminated_message", " Binary files"},
      {"unterminated_message_space_only", " "},
  };
  for (auto const &c : quiet) EXPECT_FALSE(merge(c.stream, "a\n", "a\n", "").merged) << c.name;

  program_name = "sidemerge";
  char const *const fatal_lines[] = {
      "x1,1",
      "i1",
      "i1,",
      "i,1",
      "i1;1",
      "i1,1 ",
      "i+1,1",
      "i-1,1",
      "c1,1,1",
      "i9223372036854775808,0",
      "i99999999999999999999,0",
      "",
  };
  for (char const *line : fatal_lines) {
    std::string want = "^sidemerge: ";
    want += line;
    want += "\n$";
    for (auto &ch : want)
      if (ch == '+') ch = '.';
    scratch_dir dir;
    EXPECT_EXIT(merge_in(dir, std::string(line) + "\n", "a\n", "a\n", ""),
                testing::ExitedWithCode(2), want)
        << line;
  }
}

// The largest count is accepted; line numbers past the largest value are not.
TEST(SidemergeInteract, CountLimits) {
  EXPECT_TRUE(merge("i9223372036854775806,0\n", "a\n", "", "").merged);
  program_name = "sidemerge";
  scratch_dir dir;
  EXPECT_EXIT(merge_in(dir, "i9223372036854775807,0\n", "a\n", "", ""),
              testing::ExitedWithCode(2), "^sidemerge: i9223372036854775807,0\n$");
}

// The ed headers of a hunk that follows hunks whose sides differ in
// length: each side's numbers count that side's own lines. The editor
// leaves the edit file as it is, so the output shows the headers.
TEST(SidemergeInteract, EdHeadersAfterUnequalHunks) {
  scratch_dir tmp;
  setenv("TMPDIR", tmp.path().c_str(), 1);
  setenv("EDITOR", "true", 1);
  struct row {
    char const *name;
    std::string stream, left, right, replies, want_output;
  } const cases[] = {
      {"right_side_longer", "c1,2\na | b\n  > c\ni1,1\nx  x\nc1,1\ny | z\n", "a\nx\ny\n",
       "b\nc\nx\nz\n", "l\ned\n", "a\nx\n--- L 3\ny\n+++ R 4\nz\n"},
      {"left_side_longer", "c2,0\nd <\ne <\ni1,1\nx  x\nc1,1\ny | z\n", "d\ne\nx\ny\n",
       "x\nz\n", "r\ned\n", "x\n--- L 4\ny\n+++ R 2\nz\n"},
  };
  for (auto const &c : cases) {
    merge_result m = merge(c.stream, c.left, c.right, c.replies);
    remove_temporary_file();
    EXPECT_TRUE(m.merged) << c.name;
    EXPECT_EQ(m.output, c.want_output) << c.name;
  }
  unsetenv("EDITOR");
  unsetenv("TMPDIR");
}

// The edit file of each edit command, with ed headers numbered from the
// lines of the hunk within each file.
TEST(SidemergeInteract, EditFileContents) {
  struct row {
    char const *name;
    int cmd;
    lin left_line, left_count, right_line, right_count;
    std::string want;
    // The inputs; empty: l1 l2 l3 after_left and r1 r2 after_right.
    std::string left = {}, right = {};
  } const cases[] = {
      {"ed_both_ranges", 'd', 7, 3, 5, 2, "--- L 7,9\nl1\nl2\nl3\n+++ R 5,6\nr1\nr2\n"},
      {"ed_single_lines", 'd', 4, 1, 9, 1, "--- L 4\nl1\n+++ R 9\nr1\n"},
      {"ed_insert_only", 'd', 3, 0, 3, 2, "+++ R 3,4\nr1\nr2\n"},
      {"ed_delete_only", 'd', 3, 2, 2, 0, "--- L 3,4\nl1\nl2\n"},
      {"eb", 'b', 1, 2, 1, 1, "l1\nl2\nr1\n"},
      {"el", 'l', 1, 2, 1, 1, "l1\nl2\n"},
      {"e1", '1', 1, 2, 1, 1, "l1\nl2\n"},
      {"er", 'r', 1, 2, 1, 1, "r1\n"},
      {"e2", '2', 1, 2, 1, 1, "r1\n"},
      {"e", '\n', 1, 2, 1, 1, ""},
      // A left file whose last line has no newline: the right part still
      // starts a line of its own.
      {"ed_left_without_final_newline", 'd', 2, 1, 2, 1, "--- L 2\nl1\n+++ R 2\nr1\n", "l1",
       "r1\n"},
      {"eb_left_without_final_newline", 'b', 2, 1, 2, 1, "l1\nr1\n", "l1", "r1\n"},
      {"el_left_without_final_newline", 'l', 2, 1, 2, 1, "l1", "l1", "r1\n"},
      {"eb_both_without_final_newline", 'b', 2, 1, 2, 1, "l1\nr1", "l1", "r1"},
      // With no right lines there is nothing to separate: no newline added.
      {"eb_no_right_lines_left_without_final_newline", 'b', 2, 1, 2, 0, "l1", "l1", "r1\n"},
  };
  for (auto const &c : cases) {
    scratch_dir dir;
    bool const canned = c.left.empty();
    FILE *left_in =
        fopen(dir.write("left", canned ? "l1\nl2\nl3\nafter_left\n" : c.left).c_str(), "r");
    FILE *right_in =
        fopen(dir.write("right", canned ? "r1\nr2\nafter_right\n" : c.right).c_str(), "r");
    merge_side l = {{}, "L", c.left_line, c.left_count, 0};
    merge_side r = {{}, "R", c.right_line, c.right_count, 0};
    lf_init(&l.filter, left_in);
    lf_init(&r.filter, right_in);
    std::string tmp_path = dir / "tmp";
    FILE *tmp = fopen(tmp_path.c_str(), "w");
    write_edit_file(tmp, c.cmd, &l, &r);
    fclose(tmp);
    EXPECT_EQ(read_file(tmp_path), c.want) << c.name;
    if (!canned) {
      lf_free(&l.filter);
      lf_free(&r.filter);
      fclose(left_in);
      fclose(right_in);
      continue;
    }
    // Both sides consumed exactly their counts, whatever was written: the
    // next line wanted of each is the one after the hunk.
    char const *const left_lines[] = {"l1", "l2", "l3", "after_left"};
    char const *const right_lines[] = {"r1", "r2", "after_right"};
    char next[256];
    ASSERT_EQ(lf_snarf(side_lines(&l), next, sizeof next), 1);
    EXPECT_STREQ(next, left_lines[c.left_count]) << c.name;
    ASSERT_EQ(lf_snarf(side_lines(&r), next, sizeof next), 1);
    EXPECT_STREQ(next, right_lines[c.right_count]) << c.name;
    lf_free(&l.filter);
    lf_free(&r.filter);
    fclose(left_in);
    fclose(right_in);
  }
}

}  // namespace
