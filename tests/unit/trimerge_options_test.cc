// trimerge's option loop and the settings it derives (plain -m merges as
// -A does, an ed script only without -m), and the choice of the common
// file, which must never be standard input.
#include <getopt.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/trimerge/settings.h"
#include "src/trimerge/trimerge.h"

namespace {

// Parses ARGS (operands included) from fresh settings.
void parse(std::vector<std::string> args, char const *operands[3]) {
  settings = {};
  optind = 0;  // makes the option parser start over
  // The settings and operands keep pointers into these strings, and the tests read them after this
  // function returns, so the strings must outlive the call. The next call replaces them, which
  // ends the use of earlier operands and labels.
  static std::vector<std::string> kept;
  kept = args;
  kept.insert(kept.begin(), "trimerge");
  static std::vector<char *> argv;
  argv.clear();
  for (auto &a : kept) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The closing null pointer is in the vector but is not counted as an argument.
  parse_options(static_cast<int>(argv.size()) - 1, argv.data(), operands);
}

// Rows fill the flags by position, so their order here must match the columns of the table.
struct mode_case {
  char const *name;
  std::vector<std::string> options;
  bool edscript, merge, show_2nd, flagging, overlap_only, simple_only, finalwrite;
};

// The flags are checked after the whole command line is read, since they depend on combinations:
// -e alone sets edscript, but together with -m it leaves edscript off and only turns off the
// flagging that plain -m would have.
TEST(TrimergeOptions, DerivedMode) {
  mode_case const cases[] = {
      {"listing", {}, false, false, false, false, false, false, false},
      {"plain -m is -m -A", {"-m"}, false, true, true, true, false, false, false},
      {"-m -e takes yours", {"-m", "-e"}, false, true, false, false, false, false, false},
      {"-m -E brackets", {"-m", "-E"}, false, true, false, true, false, false, false},
      {"-A", {"--show-all"}, true, false, true, true, false, false, false},
      {"-e", {"--ed"}, true, false, false, false, false, false, false},
      {"-X", {"-X"}, true, false, false, true, true, false, false},
      {"-x", {"--overlap-only"}, true, false, false, false, true, false, false},
      {"-3 -i", {"--easy-only", "-i"}, true, false, false, false, false, true, true},
      {"-i alone", {"-i"}, false, false, false, false, false, false, true},
  };
  for (auto const &c : cases) {
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"m", "o", "y"});
    char const *operands[3];
    parse(args, operands);
    EXPECT_EQ(settings.edscript, c.edscript) << c.name;
    EXPECT_EQ(settings.merge, c.merge) << c.name;
    EXPECT_EQ(settings.show_2nd, c.show_2nd) << c.name;
    EXPECT_EQ(settings.flagging, c.flagging) << c.name;
    EXPECT_EQ(settings.overlap_only, c.overlap_only) << c.name;
    EXPECT_EQ(settings.simple_only, c.simple_only) << c.name;
    EXPECT_EQ(settings.finalwrite, c.finalwrite) << c.name;
  }
}

// One -L names only the first file; the other two labels fall back to the operands "o" and "y".
TEST(TrimergeOptions, PassedOnAndLabels) {
  char const *operands[3];
  parse({"-T", "-a", "--strip-trailing-cr", "--diff-program=./mydiff", "-m", "-L", "mine", "m", "o",
         "y"},
        operands);
  EXPECT_TRUE(settings.initial_tab);
  EXPECT_TRUE(settings.text);
  EXPECT_TRUE(settings.strip_trailing_cr);
  EXPECT_STREQ(settings.diff_program, "./mydiff");
  EXPECT_STREQ(settings.labels[0], "mine");
  EXPECT_STREQ(settings.labels[1], "o");
  EXPECT_STREQ(settings.labels[2], "y");
  EXPECT_STREQ(operands[0], "m");
  EXPECT_STREQ(operands[2], "y");

  // Without the option the program is "diff" again, not the "./mydiff" of the parse above.
  parse({"m", "o", "y"}, operands);
  EXPECT_STREQ(settings.diff_program, "diff");
}

struct role_case {
  char const *name;
  std::vector<std::string> args;
  int want_role_of_operand[3];
};

// A listing takes the third operand as the common file, while an ed script or a merge takes the
// second. If that one is "-", the other of the two is used instead. The first operand stays FILE0
// in every row, even as "-".
TEST(TrimergeOptions, CommonFile) {
  role_case const cases[] = {
      {"listing compares against YOURFILE", {"m", "o", "y"}, {FILE0, FILE1, FILEC}},
      {"listing with YOURFILE on stdin", {"m", "o", "-"}, {FILE0, FILEC, FILE1}},
      {"ed script compares against OLDFILE", {"-e", "m", "o", "y"}, {FILE0, FILEC, FILE1}},
      {"merge compares against OLDFILE", {"-m", "m", "o", "y"}, {FILE0, FILEC, FILE1}},
      {"ed script with OLDFILE on stdin", {"-e", "m", "-", "y"}, {FILE0, FILE1, FILEC}},
      {"MYFILE on stdin changes nothing", {"-e", "-", "o", "y"}, {FILE0, FILEC, FILE1}},
  };
  for (auto const &c : cases) {
    char const *operands[3];
    parse(c.args, operands);
    int role_of_operand[3], operand_of_role[3];
    // Must follow parse(): the same three operands get different roles with and without -e, and
    // that choice reaches this call only through the settings.
    choose_roles(operands, role_of_operand, operand_of_role);
    for (int i = 0; i < 3; i++) {
      EXPECT_EQ(role_of_operand[i], c.want_role_of_operand[i]) << c.name << " operand " << i;
      // The two arrays must be inverses: for "m o y" as a listing, operand 2 has role FILEC, and
      // FILEC leads back to operand 2.
      EXPECT_EQ(operand_of_role[role_of_operand[i]], i) << c.name;
    }
  }
}

}  // namespace
