// sidemerge's command line: which options become diff arguments (in
// command-line order, with the crossed -w/-W letters), which stay in the
// settings, and the growth of the argument vector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/xalloc.h"
#include "src/sidemerge/settings.h"
#include "src/sidemerge/options.h"

namespace {

// Feeds canned command lines to the option parser and checks what comes out in three places: the
// argument vector meant for diff, the global settings, and the operands left over. Every test goes
// through parse(), which clears the globals and the getopt state, seeds the vector with "diff",
// runs the parser and copies the vector and operands into this struct. The settings are not
// copied, so a test reads them directly and sees only the latest parse.
struct parsed {
  std::vector<std::string> diff_args;  // after element 0
  std::string diff_program;
  std::vector<std::string> operands;
};

// The arguments of the last parse: the settings point into them.
std::vector<std::string> parsed_args;

parsed parse(std::vector<std::string> const &given) {
  parsed_args = given;
  settings = {};
  free(diffargv.items);
  diffargv = {};
  diffarg("diff");
  // Inserting at the front moves the strings, so this must come before the loop below takes
  // pointers to their characters.
  parsed_args.insert(parsed_args.begin(), "sidemerge");
  std::vector<char *> argv;
  for (auto &a : parsed_args) argv.push_back(a.data());
  argv.push_back(nullptr);
  unsetenv("POSIXLY_CORRECT");  // operands after options are permuted
  optind = 0;                   // a full reset of getopt between runs
  int first = parse_options(static_cast<int>(parsed_args.size()), argv.data());
  parsed p;
  p.diff_program = diffargv.items[0];
  for (size_t i = 1; i < diffargv.count; i++) p.diff_args.push_back(diffargv.items[i]);
  // Read from argv, not parsed_args: getopt reorders the pointers and leaves the strings where
  // they are. For a -i b -t, argv ends up as sidemerge -i -t a b and first is 3.
  for (int i = first; i < static_cast<int>(parsed_args.size()); i++) p.operands.push_back(argv[i]);
  return p;
}

// Every row ends up with the operands a and b, so the loop compares them with one fixed list and
// the rows state only the diff arguments.
TEST(SidemergeOptions, Translation) {
  using strings = std::vector<std::string>;
  struct row {
    char const *name;
    strings args;
    strings want_diff_args;
  } const cases[] = {
      {"none", {"a", "b"}, {}},
      {"crossed_width_and_space", {"-W", "-w", "80", "a", "b"}, {"-w", "-W", "80"}},
      {"long_crossed", {"--ignore-all-space", "--width=72", "a", "b"}, {"-w", "-W", "72"}},
      {"every_flag",
       {"-i", "-E", "-Z", "-b", "-B", "-a", "-l", "-t", "-d", "-H", "a", "b"},
       {"-i", "-E", "-Z", "-b", "-B", "-a", "--left-column", "-t", "-d", "-H"}},
      {"every_long_flag",
       {"--ignore-case", "--ignore-tab-expansion", "--ignore-trailing-space",
        "--ignore-space-change", "--ignore-blank-lines", "--text", "--left-column", "--expand-tabs",
        "--minimal", "--speed-large-files", "--strip-trailing-cr", "a", "b"},
       {"-i", "-E", "-Z", "-b", "-B", "-a", "--left-column", "-t", "-d", "-H",
        "--strip-trailing-cr"}},
      {"values_kept_whole",
       {"-I", "^#", "--tabsize", "4", "--ignore-matching-lines=a b", "a", "b"},
       {"-I", "^#", "--tabsize", "4", "-I", "a b"}},
      {"values_not_checked",
       {"-w", "wide", "--tabsize=-3", "a", "b"},
       {"-W", "wide", "--tabsize", "-3"}},
      {"own_options_stay", {"-s", "-o", "out", "--diff-program", "mydiff", "a", "b"}, {}},
      {"abbreviation", {"--ignore-c", "--supp", "a", "b"}, {"-i"}},
      {"operands_permuted", {"a", "-i", "b", "-t"}, {"-i", "-t"}},
  };
  for (auto const &c : cases) {
    parsed p = parse(c.args);
    EXPECT_EQ(p.diff_args, c.want_diff_args) << c.name;
    EXPECT_EQ(p.operands, (strings{"a", "b"})) << c.name;
  }
}

TEST(SidemergeOptions, OwnSettings) {
  parsed p = parse({"-s", "--output=merged", "--diff-program=/opt/d", "x", "y"});
  EXPECT_TRUE(settings.suppress_common_lines);
  EXPECT_STREQ(settings.output, "merged");
  EXPECT_EQ(p.diff_program, "/opt/d");

  // A parse without options shows the defaults, and that nothing survives from the parse above.
  p = parse({"x", "y"});
  EXPECT_FALSE(settings.suppress_common_lines);
  EXPECT_EQ(settings.output, nullptr);
  EXPECT_EQ(p.diff_program, "diff");
}

// Many options: the vector keeps every argument in order as it doubles.
TEST(SidemergeOptions, ManyArguments) {
  std::vector<std::string> args, want;
  // 300 pairs plus element 0 make 601 entries, so a vector that starts at 16 has to double six
  // times, to 1024.
  for (int i = 0; i < 300; i++) {
    args.push_back("-I");
    args.push_back("re" + std::to_string(i));
    want.push_back("-I");
    want.push_back("re" + std::to_string(i));
  }
  args.push_back("a");
  args.push_back("b");
  parsed p = parse(args);
  EXPECT_EQ(p.diff_args, want);
  EXPECT_GE(diffargv.capacity, diffargv.count);
  // A power of two has a single bit set, so masking it with itself minus one gives 0. A capacity
  // of 0 would pass too, but the check above rules it out.
  EXPECT_EQ(diffargv.capacity & (diffargv.capacity - 1), 0u) << "16 doubled";
}

}  // namespace
