// --stat, --numstat and --shortstat: with the minimal algorithm the counts
// of generated and real trees are git's (both scripts are minimal); the
// graph's widths, names and scaling are git's where the names coincide;
// binary files, empty trees and the exit statuses.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/lines.h"
#include "tests/support/run.h"

namespace {

// Runs one program and returns its output, error text and status. Both diff and git get the same C
// locale and UTC zone, so neither messages nor times depend on the machine's settings.
run_result run_in(std::string const &program, std::vector<std::string> const &args,
                  std::string const &cwd) {
  run_options o;
  o.args = args;
  o.cwd = cwd;
  o.env = {"LC_ALL=C", "TZ=UTC0"};
  // The usage-error test expects messages that begin with "diff:", so the name the program sees is
  // fixed here; git gets no such override.
  if (program == "diff") o.argv0 = "diff";
  return run_program(program, o);
}

// Takes args by value because the fixed options are inserted in front of the caller's own.
// --no-index compares two plain paths without a repository, and --no-renames keeps a removed and
// an added file as two entries instead of joining them.
run_result git_diff(std::vector<std::string> args, std::string const &cwd) {
  args.insert(args.begin(), {"diff", "--no-index", "--no-color", "--no-ext-diff", "--no-renames"});
  return run_in("/usr/bin/git", args, cwd);
}

// Both ends are included: 5 to 10 gives six lines. A from above to gives an empty string.
std::string numbered_lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; i++) text += "line " + std::to_string(i) + "\n";
  return text;
}

// Two trees of text with edits, files on one side only, empty and
// unterminated files.
void generate_trees(unsigned seed, scratch_dir const &dir) {
  // mt19937 yields the same sequence for a seed on every platform, so a failing seed can be
  // replayed. Adding, removing or reordering a draw changes everything generated after it.
  std::mt19937 rng(seed);
  char const *folders[] = {"", "src/", "src/deep/", "doc/"};
  for (int f = 0; f < 30; f++) {
    std::string name = std::string(folders[rng() % 4]) + "file" + std::to_string(f);
    std::string text;
    // Between 0 and 39 lines, so some files start out empty.
    int lines = rng() % 40;
    for (int i = 0; i < lines; i++) {
      text += 'w';
      // Only twelve different lines exist, so they repeat often and can be aligned in many ways,
      // which makes finding a shortest script a real task.
      text += std::to_string(rng() % 12);
      text += '\n';
    }
    std::string edited;
    for (std::string const &line : split_lines(text)) {
      // Of ten rolls, 0 drops the line, 1 puts a new line before it, and the other eight keep it
      // as it is.
      unsigned roll = rng() % 10;
      if (roll == 0) continue;
      if (roll == 1) edited += "new " + std::to_string(rng() % 5) + "\n";
      edited += line;
    }
    if (rng() % 7 == 0) edited += "no newline";
    // 0 leaves the file out of a, 1 leaves it out of b, 2 writes the same text to both, and 3 to
    // 11 write the original to a and the edited text to b.
    unsigned where = rng() % 12;
    if (where != 0) dir.write("a/" + name, text);
    if (where != 1) dir.write("b/" + name, where == 2 ? text : edited);
  }
  dir.write("a/empty", "");
  dir.write("b/empty", "");
}

TEST(DiffStat, MinimalCountsAreGitsOnGeneratedTrees) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    scratch_dir dir;
    generate_trees(seed, dir);
    for (char const *report : {"--numstat", "--stat", "--shortstat"}) {
      // -N counts a file found on one side only as fully added or deleted, which is how git
      // reports it.
      run_result ours =
          run_in("diff", {"-rN", "--diff-algorithm=minimal", report, "a", "b"}, dir.path());
      run_result git = git_diff({"--minimal", report, "a", "b"}, dir.path());
      EXPECT_EQ(ours.err, "") << report;
      EXPECT_EQ(ours.status, 1) << report;
      EXPECT_EQ(ours.out, git.out) << report;
    }
  }
}

// Two revisions of this repository's sources, as trees.
TEST(DiffStat, MinimalCountsAreGitsOnThisRepositorysHistory) {
  scratch_dir dir;
  // The log lists the newest commit first, and at most eight of them.
  run_result log = run_in("/usr/bin/git", {"-C", LW_SOURCE_DIR, "log", "--format=%H", "-8"}, "");
  std::vector<std::string> revisions = split_lines(log.out);
  if (log.status != 0 || revisions.size() < 2) GTEST_SKIP() << "no git history here";
  std::string tar = "/usr/bin/tar";
  if (!file_exists(tar)) tar = "/bin/tar";
  for (int side = 0; side < 2; side++) {
    // Side a takes the oldest listed revision and side b the newest. The first 40 characters are
    // the hash, without the newline that split_lines keeps on each line.
    std::string rev = revisions[side == 0 ? revisions.size() - 1 : 0].substr(0, 40);
    std::string root = side == 0 ? "a" : "b";
    make_dirs(dir / root);
    // The trees come from commits, so uncommitted edits play no part. All three directories must
    // exist in both revisions, or git archive fails and the test stops.
    run_result archive = run_in("/usr/bin/git",
                                {"-C", LW_SOURCE_DIR, "archive", "--format=tar", "-o",
                                 dir / (root + ".tar"), rev, "src", "tests", "doc"},
                                "");
    ASSERT_EQ(archive.status, 0) << archive.err;
    ASSERT_EQ(run_in(tar, {"-xf", dir / (root + ".tar"), "-C", dir / root}, "").status, 0);
  }
  run_result ours =
      run_in("diff", {"-rN", "--diff-algorithm=minimal", "--numstat", "a", "b"}, dir.path());
  run_result git = git_diff({"--minimal", "--numstat", "a", "b"}, dir.path());
  EXPECT_EQ(ours.err, "");
  // git's --minimal sets aside lines that occur very often before its
  // search, and on real files that can cost it a few lines more than the
  // shortest script: the names and the net counts agree, and ours is never
  // longer.
  std::vector<std::string> ours_lines = split_lines(ours.out), git_lines = split_lines(git.out);
  // This has to stop the test, since the loop below indexes both lists with the same i.
  ASSERT_EQ(ours_lines.size(), git_lines.size()) << ours.out << git.out;
  for (size_t i = 0; i < ours_lines.size(); i++) {
    long added[2], deleted[2];
    char name[2][4096];
    // Index 0 is ours and 1 is git's. A binary file's "-" in place of a count would fail the
    // conversion, so the compared directories must hold text. The limit of 4095 leaves room for
    // the terminating null.
    ASSERT_EQ(
        sscanf(ours_lines[i].c_str(), "%ld\t%ld\t%4095[^\n]", &added[0], &deleted[0], name[0]), 3);
    ASSERT_EQ(sscanf(git_lines[i].c_str(), "%ld\t%ld\t%4095[^\n]", &added[1], &deleted[1], name[1]),
              3);
    EXPECT_STREQ(name[0], name[1]);
    // Added minus deleted equals the difference in line counts between the files, whatever script
    // is chosen: 5 added and 3 deleted has the same net as 6 and 4.
    EXPECT_EQ(added[0] - deleted[0], added[1] - deleted[1]) << name[0];
    EXPECT_LE(added[0] + deleted[0], added[1] + deleted[1]) << name[0];
  }
}

TEST(DiffStat, TheGraphIsGitsOnLongNamesAndLargeCounts) {
  scratch_dir dir;
  std::string long_name(70, 'n');
  // 700 lines go and 701 come, so 1401 changes must be scaled to fit the graph, beside files with
  // only one to four changes.
  dir.write("a/big", numbered_lines(1, 1000));
  dir.write("b/big", numbered_lines(1, 300) + numbered_lines(2000, 2700));
  dir.write("a/small", numbered_lines(1, 10));
  dir.write("b/small", numbered_lines(5, 10));
  dir.write("a/deep/er/" + long_name, numbered_lines(1, 3));
  dir.write("b/deep/er/" + long_name, numbered_lines(1, 4));
  dir.write("a/one", "x\n");
  dir.write("b/one", "y\n");
  // The number after a comma is the width for names, so these cover a narrow, a wide and a default
  // total as well as a tight name column.
  char const *widths[] = {"--stat",        "--stat=40", "--stat=60",    "--stat=200",
                          "--stat=100,20", "--stat=20", "--stat=100,5", "--stat=27"};
  for (char const *option : widths) {
    // No minimal option is needed: lines within a file are distinct, so the shortest script has
    // the same counts either way.
    run_result ours = run_in("diff", {"-r", option, "a", "b"}, dir.path());
    run_result git = git_diff({option, "a", "b"}, dir.path());
    EXPECT_EQ(ours.status, 1) << option;
    EXPECT_EQ(ours.out, git.out) << option;
  }
  // Two files: the names are joined as git joins two paths.
  for (char const *option : {"--stat", "--numstat", "--shortstat"}) {
    run_result ours = run_in("diff", {option, "a/one", "b/one"}, dir.path());
    EXPECT_EQ(ours.out, git_diff({option, "a/one", "b/one"}, dir.path()).out) << option;
  }
}

TEST(DiffStat, BinaryFilesEmptyTreesAndStatuses) {
  scratch_dir dir;
  // The explicit length keeps the bytes after the leading NUL, where a plain literal would end.
  // The sizes 3 and 5 reappear in the expected "Bin 3 -> 5 bytes".
  dir.write("a/bin", std::string("\0ab", 3));
  dir.write("b/bin", std::string("\0abcd", 5));
  dir.write("a/text", "1\n2\n");
  dir.write("b/text", "1\n3\n");
  dir.write("same/x", "1\n");
  dir.write("same2/x", "1\n");
  make_dirs(dir / "empty1");
  make_dirs(dir / "empty2");
  // A binary pair gives status 2 even beside a text change, unless -a compares it as text. With
  // -I, both the removed "2" and the added "3" match the pattern, so nothing is printed and the
  // status is 0.
  struct {
    char const *name;
    std::vector<std::string> args;
    std::string out;
    int status;
  } const cases[] = {
      {"binary and text",
       {"-r", "--stat", "a", "b"},
       " {a => b}/bin  | Bin 3 -> 5 bytes\n"
       " {a => b}/text |   2 +-\n"
       " 2 files changed, 1 insertion(+), 1 deletion(-)\n",
       2},
      {"binary numstat",
       {"-r", "--numstat", "a", "b"},
       "-\t-\t{a => b}/bin\n1\t1\t{a => b}/text\n",
       2},
      {"binary only",
       {"--shortstat", "a/bin", "b/bin"},
       " 1 file changed, 0 insertions(+), 0 deletions(-)\n",
       2},
      {"binary as text", {"-a", "--numstat", "a/bin", "b/bin"}, "1\t1\t{a => b}/bin\n", 1},
      {"empty trees", {"-r", "--stat", "empty1", "empty2"}, "", 0},
      {"same trees", {"-r", "--stat", "same", "same2"}, "", 0},
      {"an absent side", {"-N", "--numstat", "a/text", "a/none"}, "0\t2\ta/text => /dev/null\n", 1},
      {"ignored changes are not counted", {"-I", "^[23]$", "--numstat", "a/text", "b/text"}, "", 0},
      {"one deletion", {"--shortstat", "a/text", "same/x"}, " 1 file changed, 1 deletion(-)\n", 1},
      {"stat with the unified options",
       {"-u", "--numstat", "a/text", "b/text"},
       "1\t1\t{a => b}/text\n",
       1},
  };
  for (auto const &c : cases) {
    run_result r = run_in("diff", c.args, dir.path());
    EXPECT_EQ(r.out, c.out) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(r.status, c.status) << c.name;
  }
}

TEST(DiffStat, ConflictsAndBadWidthsAreUsageErrors) {
  std::string const try_line = "diff: Try 'diff --help' for more information.\n";
  struct {
    char const *name;
    std::vector<std::string> args;
    std::string err;
  } const cases[] = {
      {"two reports",
       {"--stat", "--json", "a", "b"},
       "diff: conflicting output style options\n" + try_line},
      {"with another style",
       {"--numstat", "-e", "a", "b"},
       "diff: conflicting output style options\n" + try_line},
      {"with brief",
       {"--stat", "-q", "a", "b"},
       "diff: conflicting output style options\n" + try_line},
      {"zero width", {"--stat=0", "a", "b"}, "diff: invalid width '0'\n" + try_line},
      {"bad name width", {"--stat=80,x", "a", "b"}, "diff: invalid width 'x'\n" + try_line},
  };
  for (auto const &c : cases) {
    // Neither a nor b is created for this test; the expected text names only the option error, so
    // the options must be rejected before the operands are looked at.
    run_result r = run_in("diff", c.args, "");
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.status, 2) << c.name;
  }
}

}  // namespace
