// diff -r on several threads writes exactly what it writes on one: the same
// bytes on standard output and standard error, the same status, and the
// same interleaving of both streams when they share one pipe (2>&1). Shown
// on a generated pair of trees holding every kind of entry a walk meets
// (changed, equal, binary, empty, unterminated, one-sided, mismatched
// kinds, excluded, unreadable, FIFOs, links that cannot be followed or
// read), on two revisions of this repository's sources, and on runs that
// end fatally midway (memory exhausted, standard output full or gone).
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

constexpr char const *JOBS = "6";

std::string random_text(std::mt19937 &rng, int lines) {
  std::string text;
  for (int i = 0; i < lines; i++)
    text += "line " + std::to_string(i) + " value " + std::to_string(rng() % 50) + "\n";
  return text;
}

// Two trees, "a" and "b", under DIR: a few hundred entries in nested folders
// drawn with a fixed seed, and one of each entry that the walk treats in a
// way of its own. For root the entries without permissions are read like
// any other; the links into /proc still fail to be read.
void make_trees(scratch_dir const &dir) {
  std::mt19937 rng(20261221);
  for (int i = 0; i < 360; i++) {
    std::string rel = "d" + std::to_string(i % 6) + "/s" + std::to_string(i / 6 % 5) + "/f" +
                      std::to_string(i) + ".txt";
    std::string text = random_text(rng, 5 + static_cast<int>(rng() % 40));
    int kind = static_cast<int>(rng() % 100);
    std::string a = text, b = text;
    bool in_a = true, in_b = true;
    if (kind < 15) {
      b = text + "one more line\n";
      b.replace(0, 4, "LINE");
    } else if (kind < 20) {
      in_b = false;
    } else if (kind < 25) {
      in_a = false;
    } else if (kind < 29) {
      // Both last lines unterminated: side by side leaves a row open.
      a = text + "tail a";
      b = text + "tail b";
    } else if (kind < 32) {
      a = text + std::string(1, '\0') + "x";
      b = text + std::string(1, '\0') + "y";
    } else if (kind < 35) {
      a = "";
    } else if (kind < 37) {
      // Larger than a buffer of standard output, changed at both ends.
      std::string big = random_text(rng, 9000);
      a = "first\n" + big + "last\n";
      b = "FIRST\n" + big + "LAST\n";
    } else if (kind < 39) {
      // A file against a folder of the same name.
      in_b = false;
      dir.write("b/" + rel + "/inside", "x\n");
    }
    if (in_a) dir.write("a/" + rel, a);
    if (in_b) dir.write("b/" + rel, b);
  }
  for (char const *side : {"a", "b"}) {
    std::string s = side;
    dir.write(s + "/d1/skipped.skip", s + "\n");
    dir.write(s + "/d2/same.txt", "same\n");
    EXPECT_EQ(mkfifo((dir / (s + "/d3/fifo")).c_str(), 0644), 0);
    // Its status says a regular file; reading it from its start fails.
    EXPECT_EQ(symlink("/proc/self/mem", (dir / (s + "/d4/mem")).c_str()), 0);
    EXPECT_EQ(symlink("nowhere", (dir / (s + "/d5/dangling")).c_str()), 0);
    dir.write(s + "/locked/file", s + "\n");
    dir.write(s + "/d0/unreadable", s + "\n");
  }
  dir.write("a/d0/empty_without_permissions", "");
  chmod((dir / "a/d0/empty_without_permissions").c_str(), 0);
  chmod((dir / "a/d0/unreadable").c_str(), 0);
  chmod((dir / "b/locked").c_str(), 0);
}

void restore_trees(scratch_dir const &dir) {
  chmod((dir / "b/locked").c_str(), 0755);
  chmod((dir / "a/d0/unreadable").c_str(), 0644);
}

run_result run_walk(std::string const &cwd, std::vector<std::string> const &args,
                    std::vector<std::string> env, bool merged) {
  run_options o;
  o.cwd = cwd;
  o.argv0 = "diff";
  o.args = args;
  env.push_back("LC_ALL=C");
  o.env = env;
  o.merge_stderr = merged;
  o.timeout_seconds = 120;
  return run_program("diff", o);
}

// Runs ARGS in CWD on one thread and on several (the count given by the
// option, in both its forms, and by the environment), separately and with
// both streams in one pipe, and expects the same every time.
void expect_same_on_every_thread_count(std::string const &cwd,
                                       std::vector<std::string> const &args) {
  std::vector<std::string> one_env = {"LINEWRIGHT_JOBS=1"};
  run_result one = run_walk(cwd, args, one_env, false);
  run_result one_merged = run_walk(cwd, args, one_env, true);
  EXPECT_EQ(one_merged.out.size(), one.out.size() + one.err.size());

  struct variant {
    char const *title;
    std::vector<std::string> args;
    std::vector<std::string> env;
  };
  std::vector<std::string> with_option = {std::string("--jobs=") + JOBS};
  with_option.insert(with_option.end(), args.begin(), args.end());
  std::vector<std::string> with_words = args;
  with_words.insert(with_words.begin(), {"--jobs", JOBS});
  variant const variants[] = {
      {"option", with_option, {}},
      {"option and its value in two words", with_words, {}},
      {"environment", args, {std::string("LINEWRIGHT_JOBS=") + JOBS}},
  };
  for (auto const &v : variants) {
    SCOPED_TRACE(v.title);
    run_result many = run_walk(cwd, v.args, v.env, false);
    EXPECT_EQ(many.out, one.out);
    EXPECT_EQ(many.err, one.err);
    EXPECT_EQ(many.status, one.status);
    EXPECT_EQ(many.signal, one.signal);
    run_result many_merged = run_walk(cwd, v.args, v.env, true);
    EXPECT_EQ(many_merged.out, one_merged.out);
    EXPECT_EQ(many_merged.status, one_merged.status);
  }
}

TEST(DiffParallelWalk, GeneratedTreesPrintAsOnOneThread) {
  scratch_dir dir;
  make_trees(dir);
  std::vector<std::vector<std::string>> const cases = {
      {"-r"},
      {"-rq"},
      {"-ru"},
      {"-rc"},
      {"-rN"},
      {"-rNu"},
      {"-rP"},
      {"-rs"},
      {"-rsq"},
      {"-r", "--json"},
      {"-rN", "--json"},
      {"-r", "-x", "*.skip", "-x", "s3"},
      {"-ry", "-W", "70"},
      {"-ru", "--color=always"},
      {"-r", "--no-dereference"},
      {"-rq", "--starting-file=d3"},
      {"-ru", "-I", "^line 3"},
      {"--ed", "-r"},
  };
  for (auto const &args : cases) {
    std::string title;
    for (auto const &a : args) title += a + " ";
    SCOPED_TRACE(title);
    std::vector<std::string> full = args;
    full.push_back("a");
    full.push_back("b");
    expect_same_on_every_thread_count(dir.path(), full);
  }
  // Without -r the folders inside are told of, and their files compared.
  expect_same_on_every_thread_count(dir.path(), {"-u", "a/d1/s1", "b/d1/s1"});
  // Several directory operands, each walked in turn.
  expect_same_on_every_thread_count(dir.path(), {"-rq", "--from-file=a", "b", "a", "b/d1"});
  restore_trees(dir);
}

// The walk sees what each entry was when it was listed; two revisions of
// this repository (hundreds of files, a few changed, added and removed)
// stand for a real tree.
TEST(DiffParallelWalk, TwoRevisionsOfThisRepositoryPrintAsOnOneThread) {
  scratch_dir dir;
  run_options log_run;
  log_run.args = {"-C", LW_SOURCE_DIR, "log", "--format=%H", "-40"};
  run_result log = run_program("/usr/bin/git", log_run);
  std::vector<std::string> revisions;
  for (size_t start = 0; start < log.out.size();) {
    size_t end = log.out.find('\n', start);
    if (end == std::string::npos) end = log.out.size();
    if (end > start) revisions.push_back(log.out.substr(start, end - start));
    start = end + 1;
  }
  if (log.status != 0 || revisions.size() < 2) GTEST_SKIP() << "no git history here";
  std::string tar = file_exists("/usr/bin/tar") ? "/usr/bin/tar" : "/bin/tar";
  for (int side = 0; side < 2; side++) {
    std::string rev = revisions[side == 0 ? revisions.size() - 1 : 0];
    std::string root = side == 0 ? "a" : "b";
    make_dirs(dir / root);
    run_options archive;
    archive.args = {"-C", LW_SOURCE_DIR, "archive", "--format=tar", "-o", dir / (root + ".tar"),
                    rev};
    ASSERT_EQ(run_program("/usr/bin/git", archive).status, 0);
    run_options untar;
    untar.args = {"-xf", dir / (root + ".tar"), "-C", dir / root};
    ASSERT_EQ(run_program(tar, untar).status, 0);
  }
  for (auto const &args : std::vector<std::vector<std::string>>{
           {"-r", "a", "b"}, {"-rq", "a", "b"}, {"-ruN", "a", "b"}, {"-rs", "--json", "a", "b"}}) {
    SCOPED_TRACE(args[0]);
    expect_same_on_every_thread_count(dir.path(), args);
  }
}

// Removes NAME in the folder open on AT, and everything in it, by names
// relative to each folder.
void remove_relative(int at, char const *name) {
  int fd = openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) {
    unlinkat(at, name, 0);
    return;
  }
  DIR *d = fdopendir(fd);
  if (!d) {
    close(fd);
    return;
  }
  std::vector<std::string> names;
  while (dirent *e = readdir(d))
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  for (auto const &n : names) remove_relative(dirfd(d), n.c_str());
  closedir(d);
  unlinkat(at, name, AT_REMOVEDIR);
}

// Names longer than the system takes whole: a folder whose name it still
// takes, holding files whose names it does not. Whether the entries are
// reached by their whole names or relative to their folder, one thread and
// several give the same answer.
TEST(DiffParallelWalk, NamesTooLongForTheSystemAsOnOneThread) {
  scratch_dir dir;
  std::string const part(200, 'n');
  for (char const *side : {"a", "b"}) {
    int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(mkdirat(fd, side, 0755), 0);
    int at = openat(fd, side, O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(at, 0);
    // About 4,000 bytes of folders: the folder's own name still fits, the
    // long file's does not.
    for (int level = 0; level < 20; level++) {
      ASSERT_EQ(mkdirat(at, part.c_str(), 0755), 0);
      int next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY);
      close(at);
      ASSERT_GE(next, 0);
      at = next;
    }
    for (char const *file : {"short", "a_long_name_that_goes_past_the_limit_of_the_system_"
                                      "for_whole_names_of_files_xxxxxxxxxxxxxxxxxxxxxxxxxxxx"
                                      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}) {
      int f = openat(at, file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(f, 0);
      std::string text = std::string(side) + " " + file + "\n";
      ASSERT_EQ(write(f, text.data(), text.size()), static_cast<ssize_t>(text.size()));
      close(f);
    }
    close(at);
  }
  for (auto const &args : std::vector<std::vector<std::string>>{{"-r", "a", "b"},
                                                                {"-rq", "a", "b"}}) {
    SCOPED_TRACE(args[0]);
    expect_same_on_every_thread_count(dir.path(), args);
    run_result r = run_walk(dir.path(), args, {"LINEWRIGHT_JOBS=1"}, false);
    EXPECT_NE(r.err.find("File name too long"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 2);
  }
  // The scratch folder's removal goes by whole names, which these pass.
  int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  remove_relative(fd, "a");
  remove_relative(fd, "b");
  close(fd);
}

// Trees where a pair in the middle ends the run: everything before it is
// written, nothing after it, and the run ends with the same message and
// status as on one thread.
TEST(DiffParallelWalk, FatalErrorMidwayEndsTheRunAsOnOneThread) {
  scratch_dir dir;
  for (int i = 0; i < 60; i++) {
    std::string name = "m" + std::to_string(100 + i);
    dir.write("a/" + name, name + " old\n");
    dir.write("b/" + name, name + " new\n");
  }
  // Far larger than the address space allowed below, and of another size
  // than its partner, so that it is read whole: text where the binary test
  // looks, then a hole (nothing of it on disk).
  std::string head;
  while (head.size() < 16384) head += "a line of text\n";
  dir.write("a/m130", head);
  ASSERT_EQ(truncate((dir / "a/m130").c_str(), 1LL << 31), 0);

  struct fatal_case {
    char const *title;
    std::vector<std::string> args;
    long long address_space_limit;
    char const *stdout_path;
    bool reader_gone;
  };
  fatal_case const cases[] = {
      {"memory exhausted", {"-r", "a", "b"}, 1LL << 30, nullptr, false},
      {"memory exhausted, unified", {"-ru", "a", "b"}, 1LL << 30, nullptr, false},
      {"standard output full", {"-r", "a", "b"}, 0, "/dev/full", false},
      {"standard output full, brief", {"-rq", "a", "b"}, 0, "/dev/full", false},
      {"standard output without a reader", {"-rq", "a", "b"}, 0, nullptr, true},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.title);
    if (c.address_space_limit && LW_SANITIZED) continue;
    for (bool merged : {false, true}) {
      run_result results[2];
      for (int k = 0; k < 2; k++) {
        run_options o;
        o.cwd = dir.path();
        o.argv0 = "diff";
        o.args = c.args;
        o.env = {"LC_ALL=C", k == 0 ? "LINEWRIGHT_JOBS=1" : std::string("LINEWRIGHT_JOBS=") + JOBS};
        o.address_space_limit = c.address_space_limit;
        if (c.stdout_path) o.stdout_path = c.stdout_path;
        o.close_stdout_reader = c.reader_gone;
        o.merge_stderr = merged && !c.stdout_path && !c.reader_gone;
        results[k] = run_program("diff", o);
      }
      EXPECT_EQ(results[1].out, results[0].out);
      EXPECT_EQ(results[1].err, results[0].err);
      EXPECT_EQ(results[1].status, results[0].status);
      EXPECT_EQ(results[1].signal, results[0].signal);
      if (c.address_space_limit) {
        std::string const tail = "diff: memory exhausted\n";
        std::string const &all = merged ? results[0].out : results[0].err;
        EXPECT_EQ(results[0].status, 2);
        ASSERT_GE(all.size(), tail.size());
        EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
        // The pairs before the big one were printed, none after it.
        EXPECT_NE(results[0].out.find("m129"), std::string::npos);
        EXPECT_EQ(results[0].out.find("m131"), std::string::npos);
      }
    }
  }
}

}  // namespace
