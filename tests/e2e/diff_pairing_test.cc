// diff's operand pairing end to end: same names, standard input, a
// directory against a file, missing files under -N and -P, type mismatches,
// links under --no-dereference, the -q size shortcut and labels.
#include <dirent.h>
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "tests/e2e/dir_tree.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// Runs diff once per table row, in a scratch directory filled from the row's tree, and compares
// both output streams and the exit status exactly. run_cases walks a table and run_case builds the
// run for one row, so a new case is usually just another row. Rows are filled by position:
// trailing members may be left off, but a row that sets stdin_path must first spell out stdin_data
// and close_stdin. Rows share no files, so their order does not matter. The two tests that need
// strace or an expected timeout build run_options themselves.
struct pairing_case {
  char const *title;
  std::vector<tree_entry> tree;
  std::vector<std::string> args;
  // Both are compared whole, so an empty string demands silence on that stream.
  std::string out, err;
  // diff's usual scale: 0 for no differences, 1 for differences, 2 for trouble.
  int status;
  std::string stdin_data = "";
  bool close_stdin = false;
  char const *stdin_path = nullptr;  // relative to the scratch directory
  // Byte position at which diff finds its standard input. With "skip\nline\n" and 5, the first
  // five bytes count as already read and only "line\n" is left.
  long long stdin_offset = 0;
};

// The tree must exist before the run, and the permissions must be given back before dir goes out
// of scope at the return, as an entry left at mode 000 could hinder the directory's removal.
run_result run_case(pairing_case const &c) {
  scratch_dir dir;
  make_tree(dir, c.tree);
  run_options o;
  o.args = c.args;
  o.cwd = dir.path();
  // Expected messages start with "diff: ", and MadeUpSizes counts on this exact word as the first
  // argument in /proc/self/cmdline.
  o.argv0 = "diff";
  // The C locale keeps system error texts in the English wording that the tables expect.
  o.env = {"LC_ALL=C"};
  o.stdin_data = c.stdin_data;
  o.close_stdin = c.close_stdin;
  // A null path leaves the option untouched, so the row's stdin_data or close_stdin decides what
  // standard input is.
  if (c.stdin_path) o.stdin_path = dir / c.stdin_path;
  o.stdin_offset = c.stdin_offset;
  // A FIFO opened by mistake blocks; that shows as a timeout.
  o.timeout_seconds = 10;
  run_result r = run_program("diff", o);
  restore_permissions(dir, c.tree);
  return r;
}

// EXPECT rather than ASSERT lets the remaining rows run after a failure. The title is the only
// thing that tells which row failed, so titles should differ within a table.
void run_cases(std::vector<pairing_case> const &cases) {
  for (auto const &c : cases) {
    run_result r = run_case(c);
    EXPECT_FALSE(r.timed_out) << c.title;
    EXPECT_EQ(r.out, c.out) << c.title;
    EXPECT_EQ(r.err, c.err) << c.title;
    EXPECT_EQ(r.status, c.status) << c.title;
  }
}

// The tail of a message about a missing file, newline included. As a std::string it can be joined
// to a literal with +, as in "diff: d/f" + enoent.
std::string const enoent = ": No such file or directory\n";
// The first member of an entry is its kind: in these tables 'f' is a regular file with the given
// text, 'd' a directory, 'p' a FIFO, 'l' a link with its target text, and 'm' a mode for an
// existing name.
tree_entry const f = {'f', "f", "line\n"};

// The FIFO x has no writer, so opening it would hang and show as a timeout. In the -q row with an
// offset, 10 bytes less the 5 already read equals the 5 bytes of f; taking the whole size would
// wrongly report a difference. An offset of 100 in a 5-byte file must read as empty, giving 0a1,
// and not as a negative size.
TEST(DiffPairing, SameNamesAndStandardInput) {
  run_cases({
      {"one name twice is not opened", {{'p', "x", ""}}, {"x", "x"}, "", "", 0},
      {"one name twice under -s",
       {{'p', "x", ""}},
       {"-s", "x", "x"},
       "Files x and x are identical\n",
       "",
       0},
      {"labels in the identical notice",
       {f},
       {"-s", "-L", "A", "-L", "B", "f", "f"},
       "Files A and B are identical\n",
       "",
       0},
      {"stdin on both sides", {}, {"-", "-"}, "", "", 0, "a\nb\n"},
      {"stdin on both sides under -s",
       {},
       {"-s", "-", "-"},
       "Files - and - are identical\n",
       "",
       0,
       "a\n"},
      {"stdin against a file", {f}, {"-", "f"}, "1c1\n< other\n---\n> line\n", "", 1, "other\n"},
      {"stdin counts from its read position",
       {{'f', "in", "skip\nline\n"}, f},
       {"-", "f"},
       "",
       "",
       0,
       "",
       false,
       "in",
       5},
      {"-q sizes count from the read position",
       {{'f', "in", "skip\nline\n"}, f},
       {"-q", "-", "f"},
       "",
       "",
       0,
       "",
       false,
       "in",
       5},
      {"stdin from its start",
       {{'f', "in", "skip\nline\n"}, f},
       {"-", "f"},
       "1d0\n< skip\n",
       "",
       1,
       "",
       false,
       "in",
       0},
      {"stdin positioned past its end",
       {{'f', "in", "skip\n"}, f},
       {"-", "f"},
       "0a1\n> line\n",
       "",
       1,
       "",
       false,
       "in",
       100},
      {"closed stdin", {f}, {"-", "f"}, "", "diff: -: Bad file descriptor\n", 2, "", true},
  });
}

// The directory operand is completed with the last component of the other name: d against sub/f
// compares d/f with sub/f. Messages show the completed name unless labels replace it. A member
// missing there is an error even under -N.
TEST(DiffPairing, DirectoryAgainstFile) {
  // The two texts differ, so swapping the operands turns the hunk around and a mix-up of sides
  // would show.
  std::vector<tree_entry> const tree = {{'f', "d/f", "1\n"}, {'f', "sub/f", "2\n"}};
  run_cases({
      {"directory first", tree, {"d", "sub/f"}, "1c1\n< 1\n---\n> 2\n", "", 1},
      {"directory second", tree, {"sub/f", "d"}, "1c1\n< 2\n---\n> 1\n", "", 1},
      {"trailing slashes of the directory", tree, {"d//", "sub/f"}, "1c1\n< 1\n---\n> 2\n", "", 1},
      {"member missing",
       {{'d', "d", ""}, {'f', "sub/f", "2\n"}},
       {"d", "sub/f"},
       "",
       "diff: d/f" + enoent,
       2},
      {"member missing under -N",
       {{'d', "d", ""}, {'f', "sub/f", "2\n"}},
       {"-N", "d", "sub/f"},
       "",
       "diff: d/f" + enoent,
       2},
      {"member is a directory",
       {f, {'d', "d/f", ""}},
       {"f", "d"},
       "File f is a regular file while file d/f is a directory\n",
       "",
       1},
      {"member is a directory, with labels",
       {f, {'d', "d/f", ""}},
       {"-L", "A", "-L", "B", "f", "d"},
       "File A is a regular file while file B is a directory\n",
       "",
       1},
      {"empty file against a directory member",
       {{'f', "e", ""}, {'d', "d/e", ""}},
       {"e", "d"},
       "File e is a regular empty file while file d/e is a directory\n",
       "",
       1},
      {"stdin against a directory",
       {{'d', "d", ""}},
       {"-", "d"},
       "",
       "diff: cannot compare '-' to a directory\n",
       2},
      {"directory against stdin",
       {{'d', "d", ""}},
       {"d", "-"},
       "",
       "diff: cannot compare '-' to a directory\n",
       2},
      {"directories under -D",
       {{'d', "d", ""}, {'d', "e", ""}},
       {"-D", "X", "d", "e"},
       "",
       "diff: -D option not supported with directories\n",
       2},
  });
}

// -N takes a missing file on either side as empty, -P only on the first side, and two missing
// files remain an error. Closed standard input counts as missing here, so under -N it reads as
// empty, while without -N it ends with status 2.
TEST(DiffPairing, MissingFiles) {
  tree_entry const z1 = {'f', "z1", ""}, z2 = {'f', "z2", ""};
  // These take all permissions from a name, so in a tree each must come after the entry that
  // creates the file. Empty files need no reading, and the rows expect no complaint about
  // permissions. Run as root, they prove less, since root can open such files anyway.
  tree_entry const lock1 = {'m', "z1", "000"}, lock2 = {'m', "z2", "000"};
  run_cases({
      {"missing without -N", {f}, {"missing", "f"}, "", "diff: missing" + enoent, 2},
      {"-N missing first", {f}, {"-N", "missing", "f"}, "0a1\n> line\n", "", 1},
      {"-N missing second", {f}, {"-N", "f", "missing"}, "1d0\n< line\n", "", 1},
      {"-P missing first", {f}, {"-P", "missing", "f"}, "0a1\n> line\n", "", 1},
      {"-P missing second", {f}, {"-P", "f", "missing"}, "", "diff: missing" + enoent, 2},
      {"-N both missing", {}, {"-N", "m1", "m2"}, "", "diff: m1" + enoent + "diff: m2" + enoent, 2},
      {"-N closed stdin reads as empty", {f}, {"-N", "-", "f"}, "0a1\n> line\n", "", 1, "", true},
      {"-N empty files without permissions", {z1, lock1, z2, lock2}, {"-N", "z1", "z2"}, "", "", 0},
      {"-N -s empty files without permissions",
       {z1, lock1, z2, lock2},
       {"-N", "-s", "z1", "z2"},
       "Files z1 and z2 are identical\n",
       "",
       0},
      {"-N empty file without permissions against a file",
       {z1, lock1, f},
       {"-N", "z1", "f"},
       "0a1\n> line\n",
       "",
       1},
  });
}

// Under --no-dereference a link is compared by its text and never by what it leads to. One-sided
// FIFOs and links inside directories are told of with "Only in" even under -N, whereas a link
// given as an operand against a missing name is reported as differing.
TEST(DiffPairing, TypesAndLinks) {
  // Neither t1 nor t2 exists, so following these links would give errors and status 2 instead of
  // the expected notice.
  std::vector<tree_entry> const diverging = {{'l', "l1", "t1"}, {'l', "l2", "t2"}};
  // Both links say "t", but a/t holds 1 and b/t holds 2. Comparing texts finds them equal;
  // following them gives the 1c1 hunk, so the two behaviours cannot be confused.
  std::vector<tree_entry> const same_text = {
      {'f', "a/t", "1\n"}, {'f', "b/t", "2\n"}, {'l', "a/l", "t"}, {'l', "b/l", "t"}};
  run_cases({
      {"nested FIFOs are not read",
       {{'p', "a/p", ""}, {'p', "b/p", ""}},
       {"a", "b"},
       "File a/p is a fifo while file b/p is a fifo\n",
       "",
       1},
      {"nested FIFO on one side under -N",
       {{'p', "a/p", ""}, {'d', "b", ""}},
       {"-N", "a", "b"},
       "Only in a: p\n",
       "",
       1},
      {"nested file against directory",
       {{'f', "a/x", "1\n"}, {'d', "b/x", ""}},
       {"a", "b"},
       "File a/x is a regular file while file b/x is a directory\n",
       "",
       1},
      {"dangling links with equal texts",
       {{'l', "l1", "nowhere"}, {'l', "l2", "nowhere"}},
       {"--no-dereference", "l1", "l2"},
       "",
       "",
       0},
      {"links with different texts",
       diverging,
       {"--no-dereference", "l1", "l2"},
       "Symbolic links l1 and l2 differ\n",
       "",
       1},
      {"labels are not used for links",
       diverging,
       {"--no-dereference", "-L", "A", "-L", "B", "l1", "l2"},
       "Symbolic links l1 and l2 differ\n",
       "",
       1},
      {"equal texts naming different files",
       same_text,
       {"--no-dereference", "a/l", "b/l"},
       "",
       "",
       0},
      {"links followed by default", same_text, {"a/l", "b/l"}, "1c1\n< 1\n---\n> 2\n", "", 1},
      {"link against a regular file",
       {{'l', "l1", "f"}, f},
       {"--no-dereference", "l1", "f"},
       "File l1 is a symbolic link while file f is a regular file\n",
       "",
       1},
      {"nested links under -r",
       same_text,
       {"-r", "--no-dereference", "a", "b"},
       "diff -r --no-dereference a/t b/t\n1c1\n< 1\n---\n> 2\n",
       "",
       1},
      {"nested link on one side under -N",
       {{'l', "a/l", "t"}, {'d', "b", ""}},
       {"-N", "--no-dereference", "a", "b"},
       "Only in a: l\n",
       "",
       1},
      {"link operand against nothing under -N",
       {{'l', "l1", "t1"}},
       {"-N", "--no-dereference", "missing", "l1"},
       "Symbolic links missing and l1 differ\n",
       "",
       1},
      {"-N dangling link against a missing file",
       {{'l', "l1", "nowhere"}},
       {"-N", "l1", "missing"},
       "",
       "diff: l1" + enoent + "diff: missing" + enoent,
       2},
  });
}

// a and c have 2 bytes and b has 3. Sizes can settle a against b, but a against c needs the bytes.
// Under -b, "1\n" and "1 \n" are equal despite sizes 2 and 3, so the size shortcut must not apply
// when blanks are ignored.
TEST(DiffPairing, BriefSizes) {
  std::vector<tree_entry> const tree = {{'f', "a", "1\n"}, {'f', "b", "22\n"}, {'f', "c", "3\n"}};
  run_cases({
      {"different sizes", tree, {"-q", "a", "b"}, "Files a and b differ\n", "", 1},
      {"different sizes with labels",
       tree,
       {"-q", "-L", "A", "-L", "B", "a", "b"},
       "Files A and B differ\n",
       "",
       1},
      {"equal sizes, different bytes", tree, {"-q", "a", "c"}, "Files a and c differ\n", "", 1},
      {"different sizes, equal under -b",
       {{'f', "a", "1\n"}, {'f', "b", "1 \n"}},
       {"-q", "-b", "a", "b"},
       "",
       "",
       0},
  });
}

// Sizes that procfs makes up (0 for /proc/version, whatever its text) must
// not settle a pair: the bytes do.
TEST(DiffPairing, MadeUpSizes) {
  // Read at run time, because the text depends on the running kernel.
  std::string version = read_file("/proc/version");
  // An empty text would also make an empty copy, and then no size would contradict the bytes.
  if (version.empty()) GTEST_SKIP() << "no /proc/version";
  // argv[0] is "diff": the process's own command line is known in advance.
  char const own_command_line[] = "diff\0/proc/self/cmdline\0c";
  // The explicit length keeps the embedded NULs, and sizeof counts the final one, which the kernel
  // also puts after the last argument: 5 + 19 + 2 = 26 bytes. The operands of the row that uses
  // this must stay in step with the array.
  std::string cmdline(own_command_line, sizeof own_command_line);
  tree_entry const copy = {'f', "v", version};
  run_cases({
      {"-q, a procfs file and its copy", {copy}, {"-q", "/proc/version", "v"}, "", "", 0},
      {"-q, a procfs file and other text",
       {{'f', "w", "other\n"}},
       {"-q", "/proc/version", "w"},
       "Files /proc/version and w differ\n",
       "",
       1},
      {"-q, the copy first", {copy}, {"-q", "v", "/proc/version"}, "", "", 0},
      {"-rq, a link to a procfs file",
       {{'l', "a/v", "/proc/version"}, {'f', "b/v", version}},
       {"-rq", "a", "b"},
       "",
       "",
       0},
      {"binary procfs file and its copy",
       {{'f', "c", cmdline}},
       {"/proc/self/cmdline", "c"},
       "",
       "",
       0},
      {"-q, an empty file and text",
       {{'f', "e", ""}, f},
       {"-q", "e", "f"},
       "Files e and f differ\n",
       "",
       1},
  });
}

// A pipe can be read once, yet each pair must see the full text. With "1\n" on standard input, x
// is equal and silent, and y gives the hunk. For the regular file at offset 5, the second pair
// must start at 5 again: starting at 0 would add the "skip" line, and not going back would leave
// nothing to compare.
TEST(DiffPairing, StandardInputForSeveralOperands) {
  tree_entry const x = {'f', "x", "1\n"}, y = {'f', "y", "2\n"};
  // Named by direction: the first file's line is marked < and the second's >.
  std::string const x_to_y = "1c1\n< 1\n---\n> 2\n", y_to_x = "1c1\n< 2\n---\n> 1\n";
  run_cases({
      {"--from-file=- from a pipe", {x, y}, {"--from-file=-", "x", "y"}, x_to_y, "", 1, "1\n"},
      {"--to-file=- from a pipe", {x, y}, {"--to-file=-", "y", "x"}, y_to_x, "", 1, "1\n"},
      {"-q, every operand against one text",
       {x, y},
       {"-q", "--from-file=-", "y", "x", "y"},
       "Files - and y differ\nFiles - and y differ\n",
       "",
       1,
       "1\n"},
      {"a regular file, each time from where it was",
       {{'f', "in", "skip\n1\n"}, x, y},
       {"--from-file=-", "y", "x"},
       x_to_y,
       "",
       1,
       "",
       false,
       "in",
       5},
      {"- as an operand twice", {x}, {"--from-file=x", "-", "-"}, x_to_y + x_to_y, "", 1, "2\n"},
      {"- against - and a file", {x}, {"--from-file=-", "-", "x"}, "", "", 0, "1\n"},
      {"closed stdin, each pair says so",
       {x, y},
       {"--from-file=-", "x", "y"},
       "",
       "diff: -: Bad file descriptor\ndiff: -: Bad file descriptor\n",
       2,
       "",
       true},
  });
}

// The names in folder PATH but "." and "..", one per line.
std::string list_dir(std::string const &path) {
  std::string names;
  DIR *dir = opendir(path.c_str());
  // Not an empty string, so the caller's comparison with "" fails when the folder cannot be opened
  // instead of passing as if it were empty.
  if (!dir) return "<unreadable>";
  while (dirent *entry = readdir(dir)) {
    // Copied at once, since the next readdir may overwrite the entry.
    std::string name = entry->d_name;
    if (name != "." && name != "..") names += name + "\n";
  }
  closedir(dir);
  return names;
}

// Standard input read for several operands is kept in a temporary file in
// $TMPDIR, with no name that anyone could open; a copy that cannot be made
// ends the run with one clear message before any pair is compared.
TEST(DiffPairing, StandardInputCopiedToTemporaryFile) {
  std::string const strace = find_on_path("strace");
  struct {
    char const *title;
    char const *tmpdir;  // relative to the scratch directory
    bool full_disk;      // the first write, the copy's, fails with ENOSPC
    // An @ in err stands for the scratch directory's path, which is not known until the row runs.
    std::string out, err;
    int status;
  } const cases[] = {
      {"copied", "tmp", false, "1c1\n< 1\n---\n> 2\n", "", 1},
      {"no such folder", "missing", false, "",
       "diff: cannot copy standard input to a temporary file in @/missing: No such file or "
       "directory\n",
       2},
      {"disk full", "tmp", true, "",
       "diff: cannot copy standard input to a temporary file in @/tmp: No space left on device\n",
       2},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.title);
    // Leaves out just this row; GTEST_SKIP would end the whole test.
    if (c.full_disk && strace.empty()) {
      std::cout << "strace is not installed: skipping \"" << c.title << "\"\n";
      continue;
    }
    scratch_dir dir;
    // tmp is made for every row, including the one whose TMPDIR is missing, so that the check for
    // leftovers at the end can always list it.
    make_tree(dir, {{'f', "x", "1\n"}, {'f', "y", "2\n"}, {'d', "tmp", ""}});
    run_options o;
    std::vector<std::string> args = {"--from-file=-", "x", "y"};
    if (c.full_disk) {
      // -o sends the trace to a file, keeping diff's standard error exact, and that file lies
      // outside tmp so that it is not taken for a leftover. -f follows threads and children too.
      // when=1 fails just the first write, so the error message written later still gets out.
      o.args = {"-f", "-o", dir / "strace.log", "-e", "trace=write", "-e",
                "inject=write:error=ENOSPC:when=1", "diff"};
      o.args.insert(o.args.end(), args.begin(), args.end());
    } else {
      o.argv0 = "diff";
      o.args = args;
    }
    o.cwd = dir.path();
    o.env = {"LC_ALL=C", "TMPDIR=" + (dir / c.tmpdir)};
    if (c.full_disk) o.env.push_back(asan_options_under_ptrace());
    // The same text as x, so the one hunk expected in the successful row comes from y.
    o.stdin_data = "1\n";
    // strace exits with the status of the program it ran, so the status check below holds for both
    // ways of starting.
    run_result r = run_program(c.full_disk ? strace : "diff", o);
    std::string err = c.err;
    size_t at = err.find('@');
    // The successful row has no @, and replacing without this check would throw on npos.
    if (at != std::string::npos) err.replace(at, 1, dir.path());
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.status, c.status);
    // Checked after diff has exited, and for the failing rows too.
    EXPECT_EQ(list_dir(dir / "tmp"), "") << "the copy was left behind";
  }
}

// An operand named twice is reported once, closed standard input included, while two different
// names each get their message, in operand order.
TEST(DiffPairing, OneErrorPerName) {
  run_cases({
      {"one missing name twice", {}, {"nosuch", "nosuch"}, "", "diff: nosuch" + enoent, 2},
      {"-N, one missing name twice",
       {},
       {"-N", "nosuch", "nosuch"},
       "",
       "diff: nosuch" + enoent,
       2},
      {"closed stdin twice", {}, {"-", "-"}, "", "diff: -: Bad file descriptor\n", 2, "", true},
      {"two missing names", {}, {"m1", "m2"}, "", "diff: m1" + enoent + "diff: m2" + enoent, 2},
  });
}

// A differing pair is on standard output before the next pair is started:
// here the next pair blocks on a FIFO without a writer until the run is
// killed, and only what was flushed has arrived.
TEST(DiffPairing, DifferingPairIsFlushed) {
  scratch_dir dir;
  make_tree(dir, {{'f', "f1", "1\n"}, {'f', "x", "2\n"}, {'p', "fifo", ""}});
  run_options o;
  // f1 is compared with x first, which gives the hunk, and then with the FIFO, where the run
  // hangs.
  o.args = {"--from-file=f1", "x", "fifo"};
  o.cwd = dir.path();
  // The run is meant to hit this limit, so the test takes about two seconds whenever it passes.
  o.timeout_seconds = 2;
  run_result r = run_program("diff", o);
  // Without this the output check would prove little: a run that ended normally would have flushed
  // its output at exit anyway.
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.out, "1c1\n< 1\n---\n> 2\n");
}

}  // namespace
