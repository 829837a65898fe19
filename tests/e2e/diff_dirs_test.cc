// diff on directory trees end to end: one-sided entries, common
// subdirectories, recursion in name order, -N and -P, unreadable entries,
// loops, -S, file-name case, exclusion patterns and awkward names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/e2e/dir_tree.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// The members from stdin_data on have defaults, so most cases stop at the status. A case that
// needs a later flag must spell out those before it, as in "", true.
struct dirs_case {
  char const *title;
  std::vector<tree_entry> tree;
  std::vector<std::string> args;  // the operands a and b are appended unless no_operands
  std::string out, err;
  int status;
  std::string stdin_data = "";
  // Set by cases that give their operands in args, for instance to compare against a name that
  // does not exist or to add trailing slashes.
  bool no_operands = false;
  bool merge_stderr = false;  // stderr into stdout (2>&1): out holds both, in order
};

// Runs diff inside the scratch directory, so the names in the output are relative and the expected
// text can be fixed.
run_result run_in(scratch_dir const &dir, std::vector<std::string> args,
                  std::string const &stdin_data = "", bool merge_stderr = false) {
  run_options o;
  o.args = std::move(args);
  o.cwd = dir.path();
  // Diagnostics begin with the name the program was called by. Fixing it makes the "diff: " prefix
  // in the expected errors independent of where the binary is.
  o.argv0 = "diff";
  // The C locale gives untranslated messages and byte order for names, and the expected text
  // depends on both.
  o.env = {"LC_ALL=C"};
  o.stdin_data = stdin_data;
  o.merge_stderr = merge_stderr;
  return run_program("diff", o);
}

void run_cases(std::vector<dirs_case> const &cases) {
  for (auto const &c : cases) {
    scratch_dir dir;
    make_tree(dir, c.tree);
    // Made after the tree, so that a case whose files are all on one side, or that lists no
    // directory, still has both operands to compare.
    make_dirs(dir / "a");
    make_dirs(dir / "b");
    std::vector<std::string> args = c.args;
    if (!c.no_operands) {
      args.push_back("a");
      args.push_back("b");
    }
    run_result r = run_in(dir, args, c.stdin_data, c.merge_stderr);
    // Permissions go back before the scratch directory is destroyed at the end of the iteration,
    // because a locked directory could not be emptied. The checks come later, as they need just
    // the saved result.
    restore_permissions(dir, c.tree);
    EXPECT_EQ(r.out, c.out) << c.title;
    EXPECT_EQ(r.err, c.err) << c.title;
    EXPECT_EQ(r.status, c.status) << c.title;
  }
}

// Two trees with every kind of difference one level down.
std::vector<tree_entry> const mixed = {
    {'f', "a/.dot", "d\n"},      {'f', "b/.dot", "e\n"},      {'f', "a/changed", "1\n"},
    {'f', "b/changed", "2\n"},   {'f', "b/newdir/f", "n\n"},  {'f', "a/only_a", "x\n"},
    {'f', "b/only_b", "y\n"},    {'f', "a/same", "s\n"},      {'f', "b/same", "s\n"},
    {'f', "a/sub/inner", "1\n"}, {'f', "b/sub/inner", "2\n"}, {'f', "a/subonly_a/f", "z\n"},
};

// Builds the normal-format output for a file pair whose single line was changed, hence the
// constant "1c1". The texts are passed without their newline.
std::string change(std::string const &header, std::string const &from, std::string const &to) {
  return header + "\n1c1\n< " + from + "\n---\n> " + to + "\n";
}

TEST(DiffDirs, OneSidedEntriesAndRecursion) {
  // Output follows byte order, so .dot comes first, and subdirectories take their place among the
  // files: with -r, b/c is reported between a and c. -N treats a missing file as empty on either
  // side, giving "0a1" or "1d0", while -P does so just for the first side, so only_a stays a
  // notice. Without -r, -N does not enter a one-sided directory and announces it instead. In the
  // trailing-slash case "a/" must give "a/x" and not "a//x".
  run_cases({
      {"without -r",
       mixed,
       {},
       change("diff a/.dot b/.dot", "d", "e") + change("diff a/changed b/changed", "1", "2") +
           "Only in b: newdir\nOnly in a: only_a\nOnly in b: only_b\n"
           "Common subdirectories: a/sub and b/sub\nOnly in a: subonly_a\n",
       "",
       1},
      {"with -r",
       mixed,
       {"-r"},
       change("diff -r a/.dot b/.dot", "d", "e") + change("diff -r a/changed b/changed", "1", "2") +
           "Only in b: newdir\nOnly in a: only_a\nOnly in b: only_b\n" +
           change("diff -r a/sub/inner b/sub/inner", "1", "2") + "Only in a: subonly_a\n",
       "",
       1},
      {"-r -N walks one-sided subdirectories",
       mixed,
       {"-r", "-N"},
       change("diff -r -N a/.dot b/.dot", "d", "e") +
           change("diff -r -N a/changed b/changed", "1", "2") +
           "diff -r -N a/newdir/f b/newdir/f\n0a1\n> n\n"
           "diff -r -N a/only_a b/only_a\n1d0\n< x\n"
           "diff -r -N a/only_b b/only_b\n0a1\n> y\n" +
           change("diff -r -N a/sub/inner b/sub/inner", "1", "2") +
           "diff -r -N a/subonly_a/f b/subonly_a/f\n1d0\n< z\n",
       "",
       1},
      {"-N without -r announces one-sided subdirectories",
       mixed,
       {"-N"},
       change("diff -N a/.dot b/.dot", "d", "e") + change("diff -N a/changed b/changed", "1", "2") +
           "Only in b: newdir\n"
           "diff -N a/only_a b/only_a\n1d0\n< x\n"
           "diff -N a/only_b b/only_b\n0a1\n> y\n"
           "Common subdirectories: a/sub and b/sub\nOnly in a: subonly_a\n",
       "",
       1},
      {"-r -P walks only what the first side lacks",
       mixed,
       {"-r", "-P"},
       change("diff -r -P a/.dot b/.dot", "d", "e") +
           change("diff -r -P a/changed b/changed", "1", "2") +
           "diff -r -P a/newdir/f b/newdir/f\n0a1\n> n\n"
           "Only in a: only_a\n"
           "diff -r -P a/only_b b/only_b\n0a1\n> y\n" +
           change("diff -r -P a/sub/inner b/sub/inner", "1", "2") + "Only in a: subonly_a\n",
       "",
       1},
      {"-q -r",
       mixed,
       {"-q", "-r"},
       "Files a/.dot and b/.dot differ\nFiles a/changed and b/changed differ\n"
       "Only in b: newdir\nOnly in a: only_a\nOnly in b: only_b\n"
       "Files a/sub/inner and b/sub/inner differ\nOnly in a: subonly_a\n",
       "",
       1},
      {"-l -r: notices held for the paginator come out in the order queued",
       {{'f', "a/x", "1\n"}, {'f', "b/y", "1\n"}},
       {"-l", "-r"},
       "Only in a: x\nOnly in b: y\n",
       "",
       1},
      {"-s -r announces identical files",
       {{'f', "a/s", "1\n"}, {'f', "b/s", "1\n"}, {'d', "a/d", ""}, {'d', "b/d", ""}},
       {"-s", "-r"},
       "Files a/s and b/s are identical\n",
       "",
       0},
      {"-N on an absent top-level directory",
       {{'f', "a/x", "1\n"}},
       {"-N", "a", "gone"},
       "diff -N a/x gone/x\n1d0\n< 1\n",
       "",
       1,
       "",
       true},
      {"operands with a trailing slash: one slash before the entry",
       {{'f', "a/x", "1\n"}, {'f', "b/x", "2\n"}, {'d', "a/sub", ""}, {'f', "b/sub/y", "1\n"}},
       {"-r", "a/", "b/"},
       "Only in b/sub: y\n" + change("diff -r a/x b/x", "1", "2"),
       "",
       1,
       "",
       true},
      {"recursion in name order",
       {{'f', "a/b/c", "1\n"},
        {'f', "b/b/c", "2\n"},
        {'f', "a/a", "1\n"},
        {'f', "b/a", "2\n"},
        {'f', "a/c", "1\n"},
        {'f', "b/c", "2\n"}},
       {"-rq"},
       "Files a/a and b/a differ\nFiles a/b/c and b/b/c differ\nFiles a/c and b/c differ\n",
       "",
       1},
  });
}

TEST(DiffDirs, TroubleDoesNotStopTheWalk) {
  // Trouble gives status 2 even if differences were found too, and z shows that later entries are
  // still compared. A dangling link is an existing entry, so -N must not treat it as absent. The
  // link "." leads back to its own directory. If both sides loop, or one does and the other is
  // absent under -N, the walk reports it and stops there. Against the empty b/loop it lists f and
  // loop once and ends by itself. In the merged case the notice must be written out before the
  // diagnostic.
  run_cases({
      {"a dangling link entry",
       {{'l', "a/dangling", "nowhere"},
        {'f', "b/dangling", "1\n"},
        {'f', "a/z", "1\n"},
        {'f', "b/z", "2\n"}},
       {"-q"},
       "Files a/z and b/z differ\n",
       "diff: a/dangling: No such file or directory\n",
       2},
      {"a notice and a later diagnostic in one stream keep their order",
       {{'f', "a/alone", "1\n"}, {'l', "a/dangling", "nowhere"}, {'f', "b/dangling", "1\n"}},
       {},
       "Only in a: alone\ndiff: a/dangling: No such file or directory\n",
       "",
       2,
       "",
       false,
       true},
      {"-r -N: a dangling link against a file is trouble, not an addition",
       {{'l', "a/dangling", "nowhere"}, {'f', "b/dangling", "1\n"}},
       {"-r", "-N"},
       "",
       "diff: a/dangling: No such file or directory\n",
       2},
      {"links back to the top on both sides",
       {{'l', "a/loop", "."}, {'l', "b/loop", "."}, {'f', "a/f", "1\n"}, {'f', "b/f", "1\n"}},
       {"-r"},
       "",
       "diff: a/loop: recursive directory loop\n",
       2},
      {"loop on one side only is walked",
       {{'l', "a/loop", "."}, {'d', "b/loop", ""}, {'f', "a/f", "1\n"}, {'f', "b/f", "1\n"}},
       {"-r"},
       "Only in a/loop: f\nOnly in a/loop: loop\n",
       "",
       1},
      {"loop against nothing under -N",
       {{'l', "a/loop", "."}, {'f', "a/f", "1\n"}},
       {"-r", "-N"},
       "diff -r -N a/f b/f\n1d0\n< 1\n",
       "diff: a/loop: recursive directory loop\n",
       2},
  });
}

// Permissions do not stop root, so the unreadable directory is made only
// when the test cannot read it itself.
TEST(DiffDirs, UnreadableSubdirectory) {
  // Set up by hand and not through run_cases, because the access check has to fall between making
  // the tree and running diff.
  scratch_dir dir;
  std::vector<tree_entry> tree = {{'f', "a/locked/f", "1\n"},
                                  {'f', "b/locked/f", "2\n"},
                                  {'f', "a/z", "1\n"},
                                  {'f', "b/z", "2\n"},
                                  {'m', "a/locked", "000"}};
  make_tree(dir, tree);
  // Asked while the mode is still 000. After restore_permissions the answer would be yes for an
  // ordinary user as well, and the test would be skipped for everyone.
  bool readable = access((dir / "a/locked").c_str(), R_OK) == 0;
  run_result r = run_in(dir, {"-rq", "a", "b"});
  // This must precede the skip, which returns from the function and lets the scratch directory
  // clean up.
  restore_permissions(dir, tree);
  if (readable) GTEST_SKIP() << "permissions do not apply to this user";
  EXPECT_EQ(r.out, "Files a/z and b/z differ\n");
  EXPECT_EQ(r.err, "diff: a/locked: Permission denied\n");
  EXPECT_EQ(r.status, 2);
}

// Names too long for the system fail for every user: the walk reports them
// and goes on.
TEST(DiffDirs, NamesTooLongToReach) {
  scratch_dir dir;
  // 255 bytes is the usual limit for one name on Linux, so each component is valid and just the
  // joined path grows too long.
  std::string const component(255, 'c');
  std::string deep[2] = {"a", "b"};
  for (int side = 0; side < 2; side++) {
    make_dirs(dir / deep[side]);
    int fd = open((dir / deep[side]).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // Each level adds a slash and 255 bytes. After 15 levels the relative path has 1 + 15 x 256 =
    // 3841 bytes and still fits in the 4096 of Linux; the sixteenth makes it 4097.
    for (int level = 0; level < 16; level++) {
      // Created relative to the open parent, since a single call with the full path would fail at
      // the very length the test wants to reach.
      ASSERT_EQ(mkdirat(fd, component.c_str(), 0755), 0);
      int next = openat(fd, component.c_str(), O_RDONLY | O_DIRECTORY);
      // The parent is closed before the check on its child, so a failed assertion does not leave
      // that descriptor open.
      close(fd);
      ASSERT_GE(next, 0);
      fd = next;
      // Collects the path as text for the expected message. It is not used to open anything below
      // the top.
      deep[side] += "/" + component;
    }
    close(fd);
  }
  // The name z sorts after the long component, so its line in the output proves that the walk went
  // on past the failure.
  write_file(dir / "a/z", "1\n");
  write_file(dir / "b/z", "2\n");
  run_result r = run_in(dir, {"-rq", "a", "b"});
  EXPECT_EQ(r.out, "Files a/z and b/z differ\n");
  // Both sides are reported, the first one first, and each message carries the complete path of
  // 4097 bytes.
  EXPECT_EQ(r.err, "diff: " + deep[0] + ": File name too long\ndiff: " + deep[1] +
                       ": File name too long\n");
  EXPECT_EQ(r.status, 2);
  // The scratch directory cannot remove what no path reaches.
  for (int side = 0; side < 2; side++) {
    // The first long directory, named from the scratch directory. The removal below works from
    // here, which keeps each path within the limit.
    std::string top = dir / (side ? "b/" : "a/") + component;
    // Goes from the deepest directory up, because a directory must be empty to be removed. Fifteen
    // levels lie below top, and the longest relative path is 15 x 256 - 1 = 3839 bytes.
    for (int level = 15; level >= 1; level--) {
      int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
      std::string rest;
      // Puts level - 1 components with a slash each in front of the last one, so the path names
      // exactly the directory at that level.
      for (int i = 1; i < level; i++) rest += component + "/";
      rest += component;
      unlinkat(fd, rest.c_str(), AT_REMOVEDIR);
      close(fd);
    }
    rmdir(top.c_str());
  }
}

TEST(DiffDirs, StartingFileAndCase) {
  std::vector<tree_entry> const abc = {
      {'f', "a/a", "1\n"}, {'f', "b/a", "2\n"}, {'f', "a/b", "1\n"},   {'f', "b/b", "2\n"},
      {'f', "a/c", "1\n"}, {'f', "b/c", "2\n"}, {'f', "a/s/a", "1\n"}, {'f', "b/s/a", "2\n"}};
  // -S needs no exact match: with "bb" the walk starts at c, the first name that does not sort
  // before it. It does not apply below the top, so s/a is compared even though a is skipped in the
  // main directory. With case folding, a name first pairs with its exact twin, and a spelling left
  // over becomes an "Only in" notice. Folding also applies when a file operand is looked up in a
  // directory, so f finds d/F.
  run_cases({
      {"-S skips names before it at the top only",
       abc,
       {"-rq", "-S", "b"},
       "Files a/b and b/b differ\nFiles a/c and b/c differ\nFiles a/s/a and b/s/a differ\n",
       "",
       1},
      {"-S naming no entry",
       abc,
       {"-rq", "-S", "bb"},
       "Files a/c and b/c differ\nFiles a/s/a and b/s/a differ\n",
       "",
       1},
      {"README against readme",
       {{'f', "a/README", "1\n"}, {'f', "b/readme", "2\n"}},
       {"--ignore-file-name-case"},
       change("diff --ignore-file-name-case a/README b/readme", "1", "2"),
       "",
       1},
      {"README against readme without folding",
       {{'f', "a/README", "1\n"}, {'f', "b/readme", "2\n"}},
       {},
       "Only in a: README\nOnly in b: readme\n",
       "",
       1},
      {"A and a on one side only, in byte order",
       {{'f', "a/a", "1\n"}, {'f', "a/A", "1\n"}},
       {"-r", "--ignore-file-name-case"},
       "Only in a: A\nOnly in a: a\n",
       "",
       1},
      {"exact namesake wins",
       {{'f', "a/A", "A\n"}, {'f', "a/a", "1\n"}, {'f', "b/a", "2\n"}},
       {"--ignore-file-name-case", "-q"},
       "Files a/a and b/a differ\nOnly in a: A\n",
       "",
       1},
      {"exact namesake wins on the second side",
       {{'f', "b/A", "A\n"}, {'f', "b/a", "1\n"}, {'f', "a/a", "2\n"}},
       {"--ignore-file-name-case", "-q"},
       "Files a/a and b/a differ\nOnly in b: A\n",
       "",
       1},
      {"file against its namesake spelled otherwise",
       {{'f', "f", "1\n"}, {'f', "d/F", "22\n"}},
       {"--ignore-file-name-case", "-q", "f", "d"},
       "Files f and d/F differ\n",
       "",
       1,
       "",
       true},
  });
}

TEST(DiffDirs, Exclusions) {
  // A pattern file far longer than one read; its last pattern counts too.
  std::string long_patterns;
  // The patterns take 10 x 9 + 90 x 10 + 400 x 11 = 5390 bytes, more than a 4096-byte buffer
  // holds. None of them matches a file in the tree; if the end of the list were lost, zz would
  // show up in the output.
  for (int i = 0; i < 500; i++) long_patterns += "pattern" + std::to_string(i) + "\n";
  long_patterns += "zz\n";
  // Both spellings are on the first side, so the output tells whether a pattern removed one or
  // both. The equal k files add nothing to it.
  std::vector<tree_entry> const cases_tree = {
      {'f', "a/README", "1\n"}, {'f', "a/readme", "2\n"}, {'f', "a/k", "k\n"}, {'f', "b/k", "k\n"}};
  // A pattern is matched against the entry's own name, not its path, so "dir/file" excludes
  // nothing, and a leading dot needs no special match. Option order matters: folding affects the
  // patterns given after it, so -x README followed by the folding option leaves readme in. In a
  // pattern file trailing blanks are dropped, blank lines are ignored, leading blanks count, and a
  // last line without newline is used. Hence "  lead" and "last" are excluded while "lead" and
  // "last " remain. A missing pattern file ends the run with status 2 before anything is compared.
  run_cases({
      {"suffix pattern, dot names too",
       {{'f', "a/x.o", "1\n"},
        {'f', "a/.h.o", "1\n"},
        {'f', "b/y.o", "1\n"},
        {'f', "a/s/z.o", "1\n"},
        {'d', "b/s", ""}},
       {"-r", "-x", "*.o"},
       "",
       "",
       0},
      {"star drops everything",
       {{'f', "a/x", "1\n"}, {'f', "b/x", "2\n"}, {'f', "b/y", "1\n"}},
       {"-x", "*"},
       "",
       "",
       0},
      {"escaped star is an exact name",
       {{'f', "a/a*b", "1\n"}, {'f', "a/axb", "1\n"}},
       {"-x", "a\\*b"},
       "Only in a: axb\n",
       "",
       1},
      {"escaped letter",
       {{'f', "a/ab", "1\n"}, {'f', "a/a\\b", "1\n"}},
       {"-x", "a\\b"},
       "Only in a: a\\b\n",
       "",
       1},
      {"excluded directory is not entered or announced",
       {{'f', "a/sub/f", "1\n"},
        {'f', "b/sub/g", "1\n"},
        {'f', "a/x/sub", "1\n"},
        {'d', "b/x", ""},
        {'f', "a/only/sub/f", "1\n"}},
       {"-r", "-x", "sub", "-x", "only"},
       "",
       "",
       0},
      {"a pattern with a slash excludes nothing",
       {{'f', "a/dir/file", "1\n"}, {'d', "b/dir", ""}},
       {"-r", "-x", "dir/file"},
       "Only in a/dir: file\n",
       "",
       1},
      {"folding before the pattern",
       cases_tree,
       {"--ignore-file-name-case", "-x", "README"},
       "",
       "",
       0},
      {"folding after the pattern",
       cases_tree,
       {"-x", "README", "--ignore-file-name-case"},
       "Only in a: readme\n",
       "",
       1},
      {"folding switched off again",
       cases_tree,
       {"--ignore-file-name-case", "--no-ignore-file-name-case", "-x", "README"},
       "Only in a: readme\n",
       "",
       1},
      {"pattern file",
       {{'f', "pats", "*.o  \n\n \t \n  lead\nlast"},
        {'f', "a/x.o", ""},
        {'f', "a/  lead", ""},
        {'f', "a/lead", ""},
        {'f', "a/last", ""},
        {'f', "a/last ", ""}},
       {"-X", "pats"},
       "Only in a: last \nOnly in a: lead\n",
       "",
       1},
      {"pattern file from stdin",
       {{'f', "a/x.o", ""}, {'f', "a/y", ""}},
       {"-X", "-"},
       "Only in a: y\n",
       "",
       1,
       "*.o\n"},
      {"long pattern file",
       {{'f', "pats", long_patterns}, {'f', "a/zz", ""}, {'f', "a/keep", ""}},
       {"-X", "pats"},
       "Only in a: keep\n",
       "",
       1},
      {"long pattern file from stdin",
       {{'f', "a/zz", ""}, {'f', "a/keep", ""}},
       {"-X", "-"},
       "Only in a: keep\n",
       "",
       1,
       long_patterns},
      {"missing pattern file",
       {{'f', "a/x", "1\n"}, {'f', "b/x", "2\n"}},
       {"-X", "missing"},
       "",
       "diff: missing: No such file or directory\n",
       2},
      {"operands are never excluded",
       {{'f', "a/x", "1\n"}, {'f', "b/x", "2\n"}},
       {"-q", "-x", "a", "-x", "b"},
       "Files a/x and b/x differ\n",
       "",
       1},
  });
}

TEST(DiffDirs, AwkwardNames) {
  // Headers quote a name with a space, a control character or a byte from 0x80 up, using C escapes
  // with three octal digits: 0xe9 becomes \351 and 0x1f becomes \037. "Only in" notices print the
  // same bytes raw, so a newline in a name breaks the line. The order 0x1f, 0x7f, 0x80 also needs
  // bytes compared as unsigned, since as signed values 0x80 would come first.
  run_cases({
      {"space, tab, newline and a high byte in headers",
       {{'f', "a/two words", "1\n"},
        {'f', "b/two words", "2\n"},
        {'f', "a/t\tab", "1\n"},
        {'f', "b/t\tab", "2\n"},
        {'f', "a/new\nline", "1\n"},
        {'f', "b/new\nline", "2\n"},
        {'f', "a/caf\xe9", "1\n"},
        {'f', "b/caf\xe9", "2\n"}},
       {},
       change("diff \"a/caf\\351\" \"b/caf\\351\"", "1", "2") +
           change("diff \"a/new\\nline\" \"b/new\\nline\"", "1", "2") +
           change("diff \"a/t\\tab\" \"b/t\\tab\"", "1", "2") +
           change("diff \"a/two words\" \"b/two words\"", "1", "2"),
       "",
       1},
      {"the same names bare in notices",
       {{'f', "a/two words", "1\n"},
        {'f', "b/t\tab", "2\n"},
        {'f', "a/new\nline", "1\n"},
        {'f', "b/caf\xe9", "2\n"}},
       {"-q"},
       "Only in b: caf\xe9\nOnly in a: new\nline\nOnly in b: t\tab\nOnly in a: two words\n",
       "",
       1},
      {"bytes 0x1f and 0x80 escaped, 0x7f not, in -r headers",
       {{'f', "a/x\x1f", "1\n"},
        {'f', "b/x\x1f", "2\n"},
        {'f', "a/x\x7f", "1\n"},
        {'f', "b/x\x7f", "2\n"},
        {'f', "a/x\x80", "1\n"},
        {'f', "b/x\x80", "2\n"}},
       {"-r"},
       change("diff -r \"a/x\\037\" \"b/x\\037\"", "1", "2") +
           change("diff -r a/x\x7f b/x\x7f", "1", "2") +
           change("diff -r \"a/x\\200\" \"b/x\\200\"", "1", "2"),
       "",
       1},
      {"and bare in notices",
       {{'f', "a/x\x1f", "1\n"}, {'f', "b/x\x7f", "1\n"}, {'f', "a/x\x80", "1\n"}},
       {"-r"},
       "Only in a: x\x1f\nOnly in b: x\x7f\nOnly in a: x\x80\n",
       "",
       1},
  });
}

TEST(DiffDirs, DeepTree) {
  scratch_dir dir;
  std::string path;
  // A thousand levels of "/d" make 2000 bytes, deep enough to strain recursion but short enough
  // for Linux to accept the path in one call. This test is about depth, not about the length
  // limit.
  for (int i = 0; i < 1000; i++) path += "/d";
  make_dirs(dir / ("a" + path));
  make_dirs(dir / ("b" + path));
  write_file(dir / ("a" + path + "/f"), "1\n");
  write_file(dir / ("b" + path + "/f"), "2\n");
  // An extra file on one side checks that the notice, too, carries the full directory path at this
  // depth. It sorts after f and so comes last.
  write_file(dir / ("b" + path + "/g"), "");
  run_result r = run_in(dir, {"-r", "a", "b"});
  EXPECT_EQ(r.out, change("diff -r a" + path + "/f b" + path + "/f", "1", "2") + "Only in b" +
                       path + ": g\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

// Thousands of names of varying lengths: every second one is missing from
// the second directory and the rest differ, all in name order.
TEST(DiffDirs, LargeDirectory) {
  scratch_dir dir;
  make_dirs(dir / "a");
  make_dirs(dir / "b");
  std::string expected;
  for (int i = 0; i < 3000; i++) {
    char name[64];
    // The precision i % 40 takes 0 to 39 dashes from the string of 40, so the longest name has 1 +
    // 4 + 39 = 44 bytes. The four padded digits come before the dashes and make byte order equal
    // to counting order, so expected can be built in the same loop.
    snprintf(name, sizeof name, "n%04d%.*s", i, i % 40, "----------------------------------------");
    write_file(dir / "a/" + name, "1\n");
    // Odd numbers are left out of b, and even ones exist on both sides with different contents.
    // That makes 1500 entries of each kind, taking turns.
    if (i % 2) {
      expected += std::string("Only in a: ") + name + "\n";
    } else {
      write_file(dir / "b/" + name, "2\n");
      expected += std::string("Files a/") + name + " and b/" + name + " differ\n";
    }
  }
  run_result r = run_in(dir, {"-q", "a", "b"});
  // The output is compared as one string, so a missing, repeated or misplaced entry fails the
  // test.
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
