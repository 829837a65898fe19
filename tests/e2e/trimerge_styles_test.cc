// trimerge -m as a merge driver merges: --conflict-style, --marker-size,
// --ours/--theirs/--union and --output, with `git merge-file` run beside
// it as the peer whose merges it must give byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/cases.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// Runs the trimerge program on small files in scratch directories and checks its standard output,
// standard error, exit status and the files it writes. Where git can judge, write_triple puts one
// triple on disk, merge_file gives the expected bytes and trimerge must produce the same from the
// same operands. The remaining tests compare with texts written by hand or, for streams, with a
// run over regular files. The operands must be on disk before either program starts, as the
// helpers pass only the fixed names m, o and y.
std::string const git_program = "/usr/bin/git";

// Tests that need the peer ask this first and skip themselves, so a machine without git reports no
// failure.
bool have_git() { return access(git_program.c_str(), X_OK) == 0; }

// Runs PROGRAM with ARGS in DIR.
run_result run_in(std::string const &program, std::vector<std::string> const &args,
                  std::string const &dir) {
  run_options o;
  o.args = args;
  o.cwd = dir;
  // HOME points at the scratch directory and the system file is switched off, so that no git
  // configuration of the user or the machine can change what the peer prints.
  o.env = cli_env;
  o.env.push_back("HOME=" + dir);
  o.env.push_back("GIT_CONFIG_NOSYSTEM=1");
  o.timeout_seconds = 60;
  // The bare name selects the program under test. Its argv[0] is set because the expected error
  // texts begin with "trimerge: ".
  if (program == "trimerge") o.argv0 = "trimerge";
  return run_program(program, o);
}

// OPTIONS go between the labels and the operands. The three labels follow the operand order, mine,
// older, yours, and must equal those in merge_file, since they appear in the marker lines that are
// compared.
run_result trimerge(std::vector<std::string> const &options, std::string const &dir) {
  std::vector<std::string> args = {"-m", "-L", "ours", "-L", "base", "-L", "theirs"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"m", "o", "y"});
  return run_in("trimerge", args, dir);
}

// With -p git prints the merge. Without it git would write the result into m, and the trimerge run
// that follows would read that as its own input.
run_result merge_file(std::vector<std::string> const &options, std::string const &dir) {
  std::vector<std::string> args = {"merge-file", "-p", "-L", "ours", "-L", "base", "-L", "theirs"};
  args.insert(args.end(), options.begin(), options.end());
  args.insert(args.end(), {"m", "o", "y"});
  return run_in(git_program, args, dir);
}

// Whole file contents, in operand order. The tables below fill it by position, so the order of the
// fields matters.
struct triple {
  std::string mine, older, yours;
};

// A base of distinct lines and two sets of random edits of it, some of
// them made on both sides alike, so that every alignment is unambiguous.
triple generated_triple(std::mt19937 &rng, int index) {
  std::vector<std::string> base;
  // Gives 5 to 44 lines.
  int lines = 5 + static_cast<int>(rng() % 40);
  for (int i = 0; i < lines; i++) base.push_back("line " + std::to_string(i) + "\n");
  // Index 0 becomes mine and index 1 yours. Both start as the base, so a side that gets no edit
  // stays equal to it.
  std::vector<std::string> sides[2] = {base, base};
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int e = 0; e < edits; e++) {
    // About one edit in three goes to both sides. The side is drawn even then, and is not used.
    bool both = rng() % 3 == 0;
    int side = static_cast<int>(rng() % 2);
    // The position is drawn from the base but applied to a side that earlier edits may have
    // shifted, so one edit made on both sides can land on different lines.
    size_t at = rng() % base.size();
    int what = static_cast<int>(rng() % 3);
    // Unique for each triple and edit, such as "edit 7.2", so an inserted line never equals a base
    // line or the text of another edit.
    std::string text = "edit " + std::to_string(index) + "." + std::to_string(e) + "\n";
    for (int s = 0; s < 2; s++) {
      if (!both && s != side) continue;
      auto &v = sides[s];
      // Deletions can leave a side shorter than the base: after one deletion from 5 lines,
      // position 4 is past the end. The edit is then dropped on that side, which keeps the
      // iterators below valid.
      if (at >= v.size()) continue;
      // 0 replaces the line, 1 inserts before it and 2 deletes it.
      if (what == 0) v[at] = text;
      if (what == 1) v.insert(v.begin() + static_cast<long>(at), text);
      if (what == 2) v.erase(v.begin() + static_cast<long>(at));
    }
  }
  auto join = [](std::vector<std::string> const &v) {
    std::string s;
    for (auto const &l : v) s += l;
    return s;
  };
  return {join(sides[0]), join(base), join(sides[1])};
}

void write_triple(scratch_dir const &dir, triple const &t) {
  dir.write("m", t.mine);
  dir.write("o", t.older);
  dir.write("y", t.yours);
}

// Wherever git's merge is clean, every style gives its bytes with status 0.
TEST(TrimergeStyles, CleanMergesAsGitMergesThem) {
  if (!have_git()) GTEST_SKIP() << "git is not installed";
  // The fixed seed gives the same triples on each run, so the number in a failure's trace is
  // enough to find the triple again.
  std::mt19937 rng(24);
  scratch_dir dir;
  int clean = 0;
  for (int i = 0; i < 60; i++) {
    triple t = generated_triple(rng, i);
    write_triple(dir, t);
    run_result peer = merge_file({}, dir.path());
    ASSERT_TRUE(peer.status == 0 || peer.status == 1) << peer.err;
    // The styles differ in how they show a conflict, so only a clean merge has one answer that all
    // three must give.
    if (peer.status != 0) continue;
    clean++;
    for (char const *style : {"merge", "base", "narrow-base"}) {
      SCOPED_TRACE(std::string(style) + " on triple " + std::to_string(i) + "\nmine:\n" + t.mine +
                   "older:\n" + t.older + "yours:\n" + t.yours);
      run_result r = trimerge({std::string("--conflict-style=") + style}, dir.path());
      expect_run(r, peer.out, "", 0);
    }
  }
  // The generator must give clean merges for the comparison to mean anything.
  EXPECT_GT(clean, 10);
}

// Conflicts of several shapes, against git's narrowed-ancestor style with
// several marker sizes and against its three resolutions.
TEST(TrimergeStyles, ConflictsAsGitShowsAndResolvesThem) {
  if (!have_git()) GTEST_SKIP() << "git is not installed";
  struct shape {
    char const *name;
    triple t;
  } const shapes[] = {
      {"one line changed two ways", {"a\nB1\nc\n", "a\nb\nc\n", "a\nB2\nc\n"}},
      {"shared lines after the changes",
       {"a\nB1\nX\nc\nd\ne\n", "a\nb\nc\nd\ne\n", "a\nB2\nX\nc\nd\nE\n"}},
      {"shared lines before the changes", {"a\nX\nB1\nc\n", "a\nb\nc\n", "a\nX\nB2\nc\n"}},
      {"shared lines at both ends", {"a\nX\nB1\nY\nc\n", "a\nb\nc\n", "a\nX\nB2\nY\nc\n"}},
      {"one side deletes, the other changes", {"a\nc\n", "a\nb\nc\n", "a\nB2\nc\n"}},
      {"both insert at one place", {"a\nI1\nb\n", "a\nb\n", "a\nI2\nJ2\nb\n"}},
      {"at the start of the file", {"A1\nb\nc\n", "a\nb\nc\n", "A2\nb\nc\n"}},
      {"at the end of the file", {"a\nb\nC1\n", "a\nb\nc\n", "a\nb\nC2\n"}},
      {"last lines without a newline", {"a\nB1", "a\nb", "a\nB2"}},
      {"two conflicts and a clean change between",
       {"a\nB1\nc\nd\ne\nf\nG1\nh\n", "a\nb\nc\nd\ne\nf\ng\nh\n", "a\nB2\nc\nd\nE\nf\nG2\nh\n"}},
      {"identical change beside a conflict",
       {"S\na\nb\nc\nd\nE1\n", "s\na\nb\nc\nd\ne\n", "S\na\nb\nc\nd\nE2\n"}},
  };
  // Options for trimerge and those that ask git for the same result. In the last row --union
  // leaves no conflict to show, so the style must make no difference and the peer is given none.
  struct mode {
    std::vector<std::string> ours, peer;
  } const modes[] = {
      {{"--conflict-style=narrow-base"}, {"--zdiff3"}},
      {{"--conflict-style=narrow-base", "--marker-size=3"}, {"--zdiff3", "--marker-size=3"}},
      {{"--conflict-style=narrow-base", "--marker-size=12"}, {"--zdiff3", "--marker-size=12"}},
      {{"--conflict-style=base", "--marker-size=9"}, {"--diff3", "--marker-size=9"}},
      {{"--ours"}, {"--ours"}},
      {{"--theirs"}, {"--theirs"}},
      {{"--union"}, {"--union"}},
      {{"--union", "--conflict-style=narrow-base"}, {"--union"}},
  };
  scratch_dir dir;
  for (auto const &s : shapes) {
    // Written once for all modes, as neither program changes its operands here: git prints with -p
    // and trimerge has no --output.
    write_triple(dir, s.t);
    for (auto const &m : modes) {
      std::string trace = s.name;
      for (auto const &o : m.ours) trace += " " + o;
      SCOPED_TRACE(trace);
      run_result peer = merge_file(m.peer, dir.path());
      run_result r = trimerge(m.ours, dir.path());
      // git counts the conflicts in its status; trimerge says 1 for any.
      expect_run(r, peer.out, "", peer.status > 0 ? 1 : peer.status);
    }
  }
}

// The marker size and the styles where git has nothing to compare with:
// the classic -m with a marker size, and the plain merge style.
TEST(TrimergeStyles, MarkersOfTheChosenSize) {
  scratch_dir dir;
  // The X that both sides add tells the styles apart. The merge style moves it above the first
  // marker, while classic -m and the base style keep it inside, once on each side.
  write_triple(dir, {"a\nX\nB1\nc\n", "a\nb\nc\n", "a\nX\nB2\nc\n"});
  struct row {
    char const *name;
    std::vector<std::string> options;
    std::string out;
    int status;
  } const rows[] = {
      {"classic -m",
       {"--marker-size=4"},
       "a\n<<<< ours\nX\nB1\n|||| base\nb\n====\nX\nB2\n>>>> theirs\nc\n",
       1},
      {"merge style",
       {"--conflict-style=merge", "--marker-size=1"},
       "a\nX\n< ours\nB1\n=\nB2\n> theirs\nc\n",
       1},
      {"base style keeps the whole region",
       {"--conflict-style=base"},
       "a\n<<<<<<< ours\nX\nB1\n||||||| base\nb\n=======\nX\nB2\n>>>>>>> theirs\nc\n",
       1},
  };
  for (auto const &r : rows) {
    SCOPED_TRACE(r.name);
    expect_run(trimerge(r.options, dir.path()), r.out, "", r.status);
  }
}

// --output replaces FILE with the whole merge, keeping its permissions, or
// leaves it alone on trouble.
TEST(TrimergeStyles, OutputFile) {
  // These rows give the whole command line, without -L, so the markers in the conflict row carry
  // the file names m, o and c.
  struct row {
    char const *name;
    std::vector<std::string> args;
    std::string out_file;  // FILE's contents afterwards
    std::string err;
    int status;
  } const rows[] = {
      {"a clean merge into MYFILE",
       {"-m", "--conflict-style=base", "--output=m", "m", "o", "y"},
       "a\nB1\nc\nD2\n",
       "",
       0},
      {"a conflict",
       {"-m", "--conflict-style=base", "--output=out", "m", "o", "c"},
       "a\n<<<<<<< m\nB1\n||||||| o\nb\n=======\nB3\n>>>>>>> c\nc\nd\n",
       "",
       1},
      {"a missing operand leaves FILE untouched",
       {"-m", "--output=out", "m", "o", "missing"},
       "old contents\n",
       "trimerge: missing: No such file or directory\n",
       2},
      {"a failing diff leaves FILE untouched",
       {"-m", "--output=out", "--diff-program=./fails", "m", "o", "y"},
       "old contents\n",
       "trimerge: subsidiary program './fails' failed (exit status 3)\n",
       2},
  };
  for (auto const &r : rows) {
    SCOPED_TRACE(r.name);
    // A fresh directory for each row, since a successful run overwrites m or out.
    scratch_dir dir;
    // Against o, m changes line b and y changes line d, which merges cleanly. The file c changes
    // line b as well, so it conflicts with m.
    dir.write("m", "a\nB1\nc\nd\n");
    dir.write("o", "a\nb\nc\nd\n");
    dir.write("y", "a\nb\nc\nD2\n");
    dir.write("c", "a\nB3\nc\nd\n");
    std::string out = dir.write("out", "old contents\n");
    std::string fails = dir.write("fails", "#!/bin/sh\nexit 3\n");
    // The script must be executable, so that it starts and fails with its own status 3, the one
    // the message reports.
    chmod(fails.c_str(), 0755);
    // The two possible targets get different modes, so giving every output one fixed mode could
    // not pass both cases.
    chmod(out.c_str(), 0640);
    chmod((dir / "m").c_str(), 0604);
    run_result result = run_in("trimerge", r.args, dir.path());
    expect_run(result, "", r.err, r.status);
    // Only the first row has its --output in this place. In the last two rows the word here is the
    // operand m, and the choice rightly falls to out.
    std::string const file = dir / (r.args[2] == "--output=m" ? "m" : "out");
    EXPECT_EQ(read_file(file), r.out_file);
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions.
    EXPECT_EQ(st.st_mode & 07777, file == dir / "m" ? 0604u : 0640u);
    // No temporary file is left behind.
    run_result listing = run_in("/bin/sh", {"-c", "ls -A"}, dir.path());
    // ls -A also lists names that begin with a dot, so a hidden leftover would show up here.
    EXPECT_EQ(listing.out, "c\nfails\nm\no\nout\ny\n");
  }
}

// FILE a symbolic link: the link stays and its target gets the merge.
// FILE a pipe (as /dev/null or a terminal would be): it is written, never
// replaced by a regular file.
TEST(TrimergeStyles, OutputThroughALinkOrIntoAPipe) {
  scratch_dir dir;
  dir.write("m", "a\nB1\nc\nd\n");
  dir.write("o", "a\nb\nc\nd\n");
  dir.write("y", "a\nb\nc\nD\n");
  std::string target = dir.write("target", "old\n");
  ASSERT_EQ(symlink("target", (dir / "link").c_str()), 0);
  expect_run(run_in("trimerge", {"-m", "--output=link", "m", "o", "y"}, dir.path()), "", "", 0);
  EXPECT_EQ(read_file(target), "a\nB1\nc\nD\n");
  struct stat st;
  // lstat examines the link itself; stat would follow it and report the regular file behind it.
  ASSERT_EQ(lstat((dir / "link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));

  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Opening a pipe for writing waits for a reader, so cat starts first, in the background. The
  // status is saved before wait replaces it, and wait makes sure that got is complete before it is
  // read.
  run_result r = run_in("/bin/bash",
                        {"-c", "cat fifo > got & " + bin_path("trimerge") +
                                   " -m --output=fifo m o y; status=$?; wait; exit $status"},
                        dir.path());
  expect_run(r, "", "", 0);
  EXPECT_EQ(read_file(dir / "got"), "a\nB1\nc\nD\n");
  ASSERT_EQ(lstat((dir / "fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// The merge is first written to a temporary file beside FILE, so a folder closed to writing stops
// it even though FILE itself may be writable.
TEST(TrimergeStyles, OutputIntoAFolderThatCannotBeWritten) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser";
  scratch_dir dir;
  dir.write("m", "a\nB1\nc\n");
  dir.write("o", "a\nb\nc\n");
  dir.write("y", "a\nb\nC\n");
  std::string out = dir.write("locked/out", "old contents\n");
  chmod((dir / "locked").c_str(), 0555);
  run_result r = run_in("trimerge", {"-m", "--output=locked/out", "m", "o", "y"}, dir.path());
  // Opened again before the checks, because files in a folder without write permission cannot be
  // deleted when the scratch directory is cleared.
  chmod((dir / "locked").c_str(), 0755);
  expect_run(r, "",
             "trimerge: cannot create a temporary file beside locked/out: Permission denied\n", 2);
  EXPECT_EQ(read_file(out), "old contents\n");
}

// One merge gives one answer, however each file is given: a regular file,
// standard input or a pipe, with --strip-trailing-cr too.
TEST(TrimergeStyles, StreamsMergeAsFiles) {
  scratch_dir dir;
  // Mine changes only the last line and yours only the second, so with plain -m the merge is
  // clean: x, 2, z, w.
  dir.write("m", "x\r\n1\r\nz\r\nw\r\n");
  dir.write("o", "x\r\n1\r\nz\r\nW\r\n");
  dir.write("y", "x\r\n2\r\nz\r\nW\r\n");
  // The commands run in bash, for exec -a, which sets argv[0], and for the <(...) operands below.
  std::string const trimerge = "exec -a trimerge " + bin_path("trimerge");
  struct row {
    char const *name;
    std::string options;
  } const rows[] = {
      {"plain", "-m"},
      {"--strip-trailing-cr", "-m --strip-trailing-cr"},
      {"--strip-trailing-cr with a style", "-m --strip-trailing-cr --conflict-style=base"},
  };
  for (auto const &r : rows) {
    SCOPED_TRACE(r.name);
    // The run over regular files is the reference: the stream runs must repeat its output and
    // status.
    run_result files =
        run_in("/bin/bash", {"-c", trimerge + " " + r.options + " m o y"}, dir.path());
    EXPECT_EQ(files.err, "");
    // Yours and then older is given as standard input and as a pipe, neither of which has a name
    // on disk that matches the operand. A pipe can also be read only once.
    for (std::string const &operands : {std::string("m o - < y"), std::string("m o <(cat y)"),
                                        std::string("m - y < o"), std::string("m <(cat o) y")}) {
      SCOPED_TRACE(operands);
      run_result r2 =
          run_in("/bin/bash", {"-c", trimerge + " " + r.options + " " + operands}, dir.path());
      expect_run(r2, files.out, "", files.status);
    }
  }
}

}  // namespace
