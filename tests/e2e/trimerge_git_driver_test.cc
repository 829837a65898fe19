// trimerge -m as git's merge driver for *.txt, through a wrapper script
// and through the README's one-line driver: git merges two branches and
// reports a conflict exactly when trimerge does, and the merged file is
// trimerge's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

class TrimergeGitDriver : public testing::Test {
 protected:
  void SetUp() override {
    repo = dir / "repo";
    make_dirs(repo);
    // The wrapper puts this build's programs first, so the trimerge it runs
    // and the diff that trimerge runs are this project's.
    std::string driver = dir.write("trimerge-driver",
                                   "#!/bin/sh\n"
                                   "PATH='" LW_BIN_DIR
                                   "':$PATH\n"
                                   "export PATH\n"
                                   "tmp=$(mktemp) || exit 2\n"
                                   "trimerge -m -L ours -L base -L theirs -- \"$1\" \"$2\" \"$3\" "
                                   "> \"$tmp\"\n"
                                   "status=$?\n"
                                   "[ $status -le 1 ] && cat \"$tmp\" > \"$1\"\n"
                                   "rm -f \"$tmp\"\n"
                                   "exit $status\n");
    chmod(driver.c_str(), 0755);
    git({"init", "-q", "-b", "main"});
    git({"config", "user.name", "Test"});
    git({"config", "user.email", "test@linewright.invalid"});
    git({"config", "merge.trimerge.name", "three-way merge by trimerge"});
    git({"config", "merge.trimerge.driver", driver + " %A %O %B"});
    write_file(repo + "/.gitattributes", "*.txt merge=trimerge\n");
    write_file(repo + "/file.txt", "one\ntwo\nthree\nfour\nfive\nsix\nseven\n");
    git({"add", "."});
    git({"commit", "-q", "-m", "base"});
  }

  run_result git(std::vector<std::string> const &args, int want_status = 0) {
    run_options o;
    o.args = args;
    o.cwd = repo;
    o.env = {"LC_ALL=C",
             "HOME=" + dir.path(),
             "GIT_CONFIG_NOSYSTEM=1",
             "GIT_AUTHOR_DATE=2026-01-01T00:00:00Z",
             "GIT_COMMITTER_DATE=2026-01-01T00:00:00Z",
             "GIT_MERGE_AUTOEDIT=no"};
    run_result r = run_program("/usr/bin/git", o);
    EXPECT_EQ(r.status, want_status) << "git " << args[0] << "\n" << r.out << r.err;
    return r;
  }

  // A branch NAME from the base commit with file.txt set to TEXT.
  void branch(std::string const &name, std::string const &text) {
    git({"checkout", "-q", "-b", name, "main"});
    write_file(repo + "/file.txt", text);
    git({"commit", "-q", "-a", "-m", name});
  }

  // Branches left and right from the base with file.txt set to LEFT and
  // RIGHT, merges right into left (git ending with WANT_STATUS), and
  // returns what file.txt then holds.
  std::string merge(std::string const &left, std::string const &right, int want_status) {
    branch("left", left);
    branch("right", right);
    git({"checkout", "-q", "left"});
    git({"merge", "-q", "--no-edit", "right"}, want_status);
    return read_file(repo + "/file.txt");
  }

  scratch_dir dir;
  std::string repo;
};

TEST_F(TrimergeGitDriver, MergesWithoutConflict) {
  EXPECT_EQ(merge("one\nTWO\nthree\nfour\nfive\nsix\nseven\n",
                  "one\ntwo\nthree\nfour\nfive\nSIX\nseven\n", 0),
            "one\nTWO\nthree\nfour\nfive\nSIX\nseven\n");
  EXPECT_EQ(git({"status", "--porcelain"}).out, "");
}

TEST_F(TrimergeGitDriver, ReportsTheConflictTrimergeFinds) {
  EXPECT_EQ(merge("one\nTWO\nthree\nfour\nfive\nsix\nSEVEN\n",
                  "one\nzwei\nthree\nfour\nfive\nsix\nseven\n", 1),
            "one\n<<<<<<< ours\nTWO\n||||||| base\ntwo\n=======\nzwei\n>>>>>>> theirs\n"
            "three\nfour\nfive\nsix\nSEVEN\n");
  EXPECT_EQ(git({"diff", "--name-only", "--diff-filter=U"}).out, "file.txt\n");
}

// Both branches made the same change: plain -m brackets it too (as -A
// does), so git is told of a conflict.
TEST_F(TrimergeGitDriver, SameChangeOnBothBranchesIsBracketed) {
  EXPECT_EQ(merge("one\nTWO\nthree\nfour\nfive\nsix\nseven\nleft\n",
                  "one\nTWO\nthree\nfour\nfive\nsix\nseven\n", 1),
            "one\n<<<<<<< base\ntwo\n=======\nTWO\n>>>>>>> theirs\nthree\nfour\nfive\nsix\n"
            "seven\nleft\n");
}

// The README's driver, on one line: trimerge writes %A itself, and
// identical changes on both branches merge cleanly, as git's own merge
// does. The build's programs come first on the search path git passes on.
class TrimergeGitOneLineDriver : public TrimergeGitDriver {
 protected:
  void SetUp() override {
    TrimergeGitDriver::SetUp();
    git({"config", "merge.trimerge.driver",
         "trimerge -m --conflict-style=base --marker-size=%L -L ours -L base -L theirs "
         "--output=%A %A %O %B"});
  }
};

TEST_F(TrimergeGitOneLineDriver, MergesWithoutConflict) {
  EXPECT_EQ(merge("one\nTWO\nthree\nfour\nfive\nsix\nseven\n",
                  "one\ntwo\nthree\nfour\nfive\nSIX\nseven\n", 0),
            "one\nTWO\nthree\nfour\nfive\nSIX\nseven\n");
  EXPECT_EQ(git({"status", "--porcelain"}).out, "");
}

TEST_F(TrimergeGitOneLineDriver, ReportsAConflictWithTheBase) {
  EXPECT_EQ(merge("one\nTWO\nthree\nfour\nfive\nsix\nSEVEN\n",
                  "one\nzwei\nthree\nfour\nfive\nsix\nseven\n", 1),
            "one\n<<<<<<< ours\nTWO\n||||||| base\ntwo\n=======\nzwei\n>>>>>>> theirs\n"
            "three\nfour\nfive\nsix\nSEVEN\n");
  EXPECT_EQ(git({"diff", "--name-only", "--diff-filter=U"}).out, "file.txt\n");
}

TEST_F(TrimergeGitOneLineDriver, SameChangeOnBothBranchesIsClean) {
  EXPECT_EQ(merge("left\none\nTWO\nthree\nfour\nfive\nsix\nseven\n",
                  "one\nTWO\nthree\nfour\nfive\nsix\nseven\n", 0),
            "left\none\nTWO\nthree\nfour\nfive\nsix\nseven\n");
  EXPECT_EQ(git({"status", "--porcelain"}).out, "");
}

// git passes its conflict-marker size; a longer one set for the file is
// what the brackets get.
TEST_F(TrimergeGitOneLineDriver, MarkerSizeFromGit) {
  write_file(repo + "/.gitattributes", "*.txt merge=trimerge conflict-marker-size=10\n");
  git({"commit", "-q", "-a", "-m", "markers"});
  EXPECT_EQ(merge("one\nTWO\nthree\nfour\nfive\nsix\nseven\n",
                  "one\nzwei\nthree\nfour\nfive\nsix\nseven\n", 1),
            "one\n<<<<<<<<<< ours\nTWO\n|||||||||| base\ntwo\n==========\nzwei\n"
            ">>>>>>>>>> theirs\nthree\nfour\nfive\nsix\nseven\n");
}

}  // namespace
