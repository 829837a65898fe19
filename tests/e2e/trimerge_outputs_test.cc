// trimerge's three outputs byte for byte: the three-way listing, the ed
// scripts of -e -E -x -X -3 -A (with -i), and the merged file of -m, on
// small triples that show one behaviour each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// One row is one run of the program: the three texts become the files m, o and y, the options go
// ahead of those names, and the rest is what the run has to give back. Rows are filled by
// position, so a new field belongs at the end with a default, or the existing rows would shift.
struct output_case {
  char const *name;
  std::string mine, older, yours;
  std::vector<std::string> options;  // the operands m o y are appended
  std::string want_out;
  int want_status;
  // A row that leaves this out still checks stderr: it must then be empty.
  std::string want_err = {};
};

// One -L for each operand, in operand order. Rows without them get the operand names in their
// brackets, as in "<<<<<<< m".
std::vector<std::string> const labels = {"-L", "mine", "-L", "older", "-L", "yours"};

// OPTIONS is a copy, so the labels are appended without touching the caller's list. They follow
// the style options and precede the operands that run_table adds.
std::vector<std::string> with_labels(std::vector<std::string> options) {
  options.insert(options.end(), labels.begin(), labels.end());
  return options;
}

void run_table(std::vector<output_case> const &cases) {
  for (auto const &c : cases) {
    // Each row has its own directory, so no row can read a file written for another.
    scratch_dir dir;
    dir.write("m", c.mine);
    dir.write("o", c.older);
    dir.write("y", c.yours);
    run_options o;
    o.args = c.options;
    // The order matters: MYFILE, OLDFILE, YOURFILE. Swapping two would change which side a region
    // is credited to.
    o.args.insert(o.args.end(), {"m", "o", "y"});
    o.argv0 = "trimerge";
    // The operands are bare names, found from this directory. Full paths would show up in the
    // markers of the row that gives no labels.
    o.cwd = dir.path();
    o.env = {"LC_ALL=C", "LANGUAGE", "POSIXLY_CORRECT"};
    o.timeout_seconds = 30;
    run_result r = run_program("trimerge", o);
    // EXPECT, not ASSERT: after a mismatch the other two checks and the remaining rows still run,
    // and the row's name tells them apart in the output.
    EXPECT_EQ(r.out, c.want_out) << c.name;
    EXPECT_EQ(r.err, c.want_err) << c.name;
    EXPECT_EQ(r.status, c.want_status) << c.name;
  }
}

// MYFILE x 1 z, OLDFILE x 0 z, YOURFILE x 2 z: one region changed three ways.
std::string const m1 = "x\n1\nz\n", o1 = "x\n0\nz\n", y1 = "x\n2\nz\n";

TEST(TrimergeOutputs, AllThreeDiffer) {
  run_table({
      {"listing", m1, o1, y1, {}, "====\n1:2c\n  1\n2:2c\n  0\n3:2c\n  2\n", 0},
      {"listing -T", m1, o1, y1, {"-T"}, "====\n1:2c\n\t1\n2:2c\n\t0\n3:2c\n\t2\n", 0},
      {"-m", m1, o1, y1, with_labels({"-m"}),
       "x\n<<<<<<< mine\n1\n||||||| older\n0\n=======\n2\n>>>>>>> yours\nz\n", 1},
      {"-m -A", m1, o1, y1, with_labels({"-m", "-A"}),
       "x\n<<<<<<< mine\n1\n||||||| older\n0\n=======\n2\n>>>>>>> yours\nz\n", 1},
      {"-A", m1, o1, y1, with_labels({"-A"}),
       "2a\n||||||| older\n0\n=======\n2\n>>>>>>> yours\n.\n1a\n<<<<<<< mine\n.\n", 1},
      {"-e", m1, o1, y1, {"-e"}, "2c\n2\n.\n", 0},
      {"-e -i", m1, o1, y1, {"-e", "-i"}, "2c\n2\n.\nw\nq\n", 0},
      {"-3", m1, o1, y1, {"-3"}, "", 0},
      {"-3 -i", m1, o1, y1, {"-3", "-i"}, "w\nq\n", 0},
      {"-x", m1, o1, y1, {"-x"}, "2c\n2\n.\n", 0},
      {"-X", m1, o1, y1, with_labels({"-X"}),
       "2a\n=======\n2\n>>>>>>> yours\n.\n1a\n<<<<<<< mine\n.\n", 1},
      {"-E", m1, o1, y1, with_labels({"-E"}),
       "2a\n=======\n2\n>>>>>>> yours\n.\n1a\n<<<<<<< mine\n.\n", 1},
      {"-m -E", m1, o1, y1, with_labels({"-m", "-E"}),
       "x\n<<<<<<< mine\n1\n=======\n2\n>>>>>>> yours\nz\n", 1},
      {"-m -X", m1, o1, y1, with_labels({"-m", "-X"}),
       "x\n<<<<<<< mine\n1\n=======\n2\n>>>>>>> yours\nz\n", 1},
      {"-m -e", m1, o1, y1, {"-m", "-e"}, "x\n2\nz\n", 0},
      {"-m -x", m1, o1, y1, {"-m", "-x"}, "x\n2\nz\n", 0},
      {"-m -3", m1, o1, y1, {"-m", "-3"}, "x\n1\nz\n", 0},
      {"operand names as labels",
       m1,
       o1,
       y1,
       {"-m"},
       "x\n<<<<<<< m\n1\n||||||| o\n0\n=======\n2\n>>>>>>> y\nz\n",
       1},
  });
}

// Passing the same text for two operands makes the third the odd one out, and the number after
// "====" names it. The two that agree share one printed text: under "====3", "1:2c" stands alone
// and "2:2c" is followed by the 0.
TEST(TrimergeOutputs, OneSideChanged) {
  run_table({
      {"only YOURFILE: listing", o1, o1, y1, {}, "====3\n1:2c\n2:2c\n  0\n3:2c\n  2\n", 0},
      {"only YOURFILE: -e", o1, o1, y1, {"-e"}, "2c\n2\n.\n", 0},
      {"only YOURFILE: -x", o1, o1, y1, {"-x"}, "", 0},
      {"only YOURFILE: -3", o1, o1, y1, {"-3"}, "2c\n2\n.\n", 0},
      {"only YOURFILE: -m", o1, o1, y1, {"-m"}, y1, 0},
      {"only YOURFILE: -m -X", o1, o1, y1, {"-m", "-X"}, o1, 0},
      {"only MYFILE: listing", m1, o1, o1, {}, "====1\n1:2c\n  1\n2:2c\n3:2c\n  0\n", 0},
      {"only MYFILE: -A", m1, o1, o1, {"-A"}, "", 0},
      {"only MYFILE: -m", m1, o1, o1, {"-m"}, m1, 0},
      {"same change: listing", y1, o1, y1, {}, "====2\n1:2c\n3:2c\n  2\n2:2c\n  0\n", 0},
      {"same change: -e", y1, o1, y1, {"-e"}, "", 0},
      {"same change: -A", y1, o1, y1, with_labels({"-A"}),
       "2a\n>>>>>>> yours\n.\n1a\n<<<<<<< older\n0\n=======\n.\n", 1},
      {"same change: -m", y1, o1, y1, with_labels({"-m"}),
       "x\n<<<<<<< older\n0\n=======\n2\n>>>>>>> yours\nz\n", 1},
      {"same change: -m -E", y1, o1, y1, {"-m", "-E"}, y1, 0},
      {"identical files: listing", o1, o1, o1, {}, "", 0},
      {"identical files: -A", o1, o1, o1, {"-A"}, "", 0},
      {"identical files: -m", o1, o1, o1, {"-m"}, o1, 0},
  });
}

// Five different lines, so a letter's place is its line number and diff has one way to align an
// edited copy.
std::string const abcde = "a\nb\nc\nd\ne\n";

TEST(TrimergeOutputs, Regions) {
  run_table({
      {"touching regions: listing",
       "a\nB\nc\nd\ne\n",
       abcde,
       "a\nb\nC\nd\ne\n",
       {},
       "====\n1:2,3c\n  B\n  c\n2:2,3c\n  b\n  c\n3:2,3c\n  b\n  C\n",
       0},
      {"touching regions conflict", "a\nB\nc\nd\ne\n", abcde, "a\nb\nC\nd\ne\n",
       with_labels({"-m"}),
       "a\n<<<<<<< mine\nB\nc\n||||||| older\nb\nc\n=======\nb\nC\n>>>>>>> yours\nd\ne\n", 1},
      {"separate regions: listing",
       "a\nB\nc\nd\ne\n",
       abcde,
       "a\nb\nc\nD\ne\n",
       {},
       "====1\n1:2c\n  B\n2:2c\n3:2c\n  b\n====3\n1:4c\n2:4c\n  d\n3:4c\n  D\n",
       0},
      {"separate regions: -m",
       "a\nB\nc\nd\ne\n",
       abcde,
       "a\nb\nc\nD\ne\n",
       {"-m"},
       "a\nB\nc\nD\ne\n",
       0},
      {"separate regions: -e",
       "a\nB\nc\nd\ne\n",
       abcde,
       "a\nb\nc\nD\ne\n",
       {"-e"},
       "4c\nD\n.\n",
       0},
      {"insertion at the top", abcde, abcde, "N\n" + abcde, {"-e"}, "0a\nN\n.\n", 0},
      {"insertion at the top: -m", abcde, abcde, "N\n" + abcde, {"-m"}, "N\n" + abcde, 0},
      {"insertion at the bottom", abcde, abcde, abcde + "N\nO\n", {"-e"}, "5a\nN\nO\n.\n", 0},
      {"insertion after line 3", abcde, abcde, "a\nb\nc\nN\nd\ne\n", {"-e"}, "3a\nN\n.\n", 0},
      {"insertion at the bottom: listing",
       abcde,
       abcde,
       abcde + "N\n",
       {},
       "====3\n1:5a\n2:5a\n3:6c\n  N\n",
       0},
      {"deletion of one line", abcde, abcde, "a\nb\nc\ne\n", {"-e"}, "4d\n", 0},
      {"deletion of several lines", abcde, abcde, "a\ne\n", {"-e"}, "2,4d\n", 0},
      {"deletion of several lines: -m", abcde, abcde, "a\ne\n", {"-m"}, "a\ne\n", 0},
      {"deletion by MYFILE shifts YOURFILE's change",
       "a\nd\ne\n",
       abcde,
       "a\nb\nc\nd\nE\n",
       {"-e"},
       "3c\nE\n.\n",
       0},
      {"deletion by MYFILE shifts YOURFILE's change: -m",
       "a\nd\ne\n",
       abcde,
       "a\nb\nc\nd\nE\n",
       {"-m"},
       "a\nd\nE\n",
       0},
      {"conflict at the top", "M\nb\n", "a\nb\n", "Y\nb\n", with_labels({"-A"}),
       "1a\n||||||| older\na\n=======\nY\n>>>>>>> yours\n.\n0a\n<<<<<<< mine\n.\n", 1},
      {"conflict at the top: -m", "M\nb\n", "a\nb\n", "Y\nb\n", with_labels({"-m"}),
       "<<<<<<< mine\nM\n||||||| older\na\n=======\nY\n>>>>>>> yours\nb\n", 1},
      {"conflict over an empty MYFILE region", "a\nc\n", "a\nb\nc\n", "a\nB\nc\n",
       with_labels({"-m"}), "a\n<<<<<<< mine\n||||||| older\nb\n=======\nB\n>>>>>>> yours\nc\n", 1},
      {"conflict over an empty MYFILE region: -A", "a\nc\n", "a\nb\nc\n", "a\nB\nc\n",
       with_labels({"-A"}),
       "1a\n||||||| older\nb\n=======\nB\n>>>>>>> yours\n.\n1a\n<<<<<<< mine\n.\n", 1},
      {"two blocks edited from the bottom up",
       "a\nb\nC\nd\ne\n",
       abcde,
       "A\nb\nc\nd\nE\n",
       {"-e"},
       "5c\nE\n.\n1c\nA\n.\n",
       0},
  });
}

// A line holding just "." ends ed's input, so text lines that start with a dot get a second one,
// and a substitution takes it off afterwards. Even ".x" is doubled, because the substitution runs
// over a whole range and would otherwise turn it into "x".
TEST(TrimergeOutputs, LinesStartingWithADot) {
  run_table({
      {"inserted dot lines",
       "a\nb\nc\n",
       "a\nb\nc\n",
       "a\n.x\n.\nc\n",
       {"-e"},
       "2c\n..x\n..\n.\n2,3s/^\\.//\n",
       0},
      {"one dot line", "a\nb\nc\n", "a\nb\nc\n", "a\n.\nc\n", {"-e"}, "2c\n..\n.\n2s/^\\.//\n", 0},
      {"dots inside brackets", "a\nM\nc\n", "a\nb\nc\n", "a\n.Y\nc\n", with_labels({"-A"}),
       "2a\n||||||| older\nb\n=======\n..Y\n>>>>>>> yours\n.\n4,6s/^\\.//\n1a\n<<<<<<< mine\n.\n",
       1},
      {"dots in OLDFILE of a same change", "a\nN\nc\n", "a\n.b\nc\n", "a\nN\nc\n",
       with_labels({"-A"}), "2a\n>>>>>>> yours\n.\n1a\n<<<<<<< older\n..b\n=======\n.\n3s/^\\.//\n",
       1},
      {"dots pass through the merge",
       "a\nb\nc\n",
       "a\nb\nc\n",
       "a\n.x\n.\nc\n",
       {"-m"},
       "a\n.x\n.\nc\n",
       0},
  });
}

// Expected on stderr from the script styles, with the exit status unchanged: 1 for -A, 0 for -e.
// The listing notes the missing newline in its own output instead, and -m is silent.
std::string const no_newline_warning = "trimerge: No newline at end of file\n";

TEST(TrimergeOutputs, MissingFinalNewline) {
  // Outside brackets, the merge ends the way the file its last line comes from does: "Y\nb" stays
  // unended, while replacing b with "c\n" brings the newline in.
  run_table({
      {"MYFILE: listing",
       "x\n1\nz",
       o1,
       y1,
       {},
       "====\n1:2,3c\n  1\n  z\n\\ No newline at end of file\n2:2,3c\n  0\n  z\n"
       "3:2,3c\n  2\n  z\n",
       0},
      // A marker always starts its own line, so MYFILE's last line is ended.
      {"MYFILE: -m", "x\n1\nz", o1, y1, with_labels({"-m"}),
       "x\n<<<<<<< mine\n1\nz\n||||||| older\n0\nz\n=======\n2\nz\n>>>>>>> yours\n", 1},
      {"MYFILE: -A", "x\n1\nz", o1, y1, with_labels({"-A"}),
       "3a\n||||||| older\n0\nz\n=======\n2\nz\n>>>>>>> yours\n.\n1a\n<<<<<<< mine\n.\n", 1,
       no_newline_warning},
      {"OLDFILE: -m", m1, "x\n0\nz", y1, with_labels({"-m"}),
       "x\n<<<<<<< mine\n1\nz\n||||||| older\n0\nz\n=======\n2\nz\n>>>>>>> yours\n", 1},
      {"YOURFILE: -e", m1, o1, "x\n2\nz", {"-e"}, "2,3c\n2\nz\n.\n", 0, no_newline_warning},
      {"YOURFILE: -m", m1, o1, "x\n2\nz", with_labels({"-m"}),
       "x\n<<<<<<< mine\n1\nz\n||||||| older\n0\nz\n=======\n2\nz\n>>>>>>> yours\n", 1},
      {"kept when only YOURFILE changes", "a\nb", "a\nb", "Y\nb", {"-m"}, "Y\nb", 0},
      {"kept when MYFILE's last line is replaced", "a\nb", "a\nb", "a\nc\n", {"-m"}, "a\nc\n", 0},
      {"kept when YOURFILE's last line comes in", "a\nb\n", "a\nb\n", "a\nc", {"-m"}, "a\nc", 0},
      {"kept when only MYFILE changes", "M\nb", "a\nb", "a\nb", {"-m"}, "M\nb", 0},
      {"listing of YOURFILE's last line",
       "a\nb\n",
       "a\nb\n",
       "a\nc",
       {},
       "====3\n1:2c\n2:2c\n  b\n3:2c\n  c\n\\ No newline at end of file\n",
       0},
  });
}

}  // namespace
