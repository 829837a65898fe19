// diff -r when one entry lets it down: a read that fails, a pseudo-file
// that cannot be read, an entry replaced by a FIFO or a directory between
// its status and its opening, a listing, status, open, close or link that
// fails, a name too long. Each costs its own pair a status of 2 (or, for
// a FIFO, the notice every FIFO in a walk gets) and its message; every
// other pair is still compared. The faults are made by strace where nothing
// else can make them, and those cases skip without it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// strace names the path it was given in full when that path is relative;
// nothing else of strace's reaches standard error.
std::string without_strace_notes(std::string const &err) {
  std::string kept;
  size_t start = 0;
  while (start < err.size()) {
    size_t end = err.find('\n', start);
    end = end == std::string::npos ? err.size() : end + 1;
    std::string line = err.substr(start, end - start);
    if (line.find("strace: Requested path \"") == std::string::npos) kept += line;
    start = end;
  }
  return kept;
}

// Runs diff with ARGS in DIR, under strace with STRACE_ARGS when they are
// given. diff is found on the search path, where the build's own comes
// first, so that its messages carry the name "diff".
run_result run_diff(scratch_dir const &dir, std::vector<std::string> const &strace_args,
                    std::vector<std::string> const &args, int timeout_seconds = 60) {
  run_options o;
  o.cwd = dir.path();
  o.env = {"LC_ALL=C"};
  o.timeout_seconds = timeout_seconds;
  if (strace_args.empty()) {
    o.argv0 = "diff";
    o.args = args;
    return run_program("diff", o);
  }
  o.env.push_back(asan_options_under_ptrace());
  // On worker threads, which take each pair of files whole (so that a
  // "when=" count, which strace keeps per thread, counts the calls of one
  // pair), every file is named by its path, which -P matches; the one
  // thread of a walk names the entries relative to their folder.
  o.env.push_back("LINEWRIGHT_JOBS=2");
  // strace's own trace goes to a scratch file, unless the caller names one.
  o.args = {"-f", "-o", dir / "strace.log"};
  o.args.insert(o.args.end(), strace_args.begin(), strace_args.end());
  o.args.push_back("diff");
  o.args.insert(o.args.end(), args.begin(), args.end());
  run_result r = run_program(find_on_path("strace"), o);
  r.err = without_strace_notes(r.err);
  return r;
}

#define SKIP_WITHOUT_STRACE()                                                       \
  do {                                                                              \
    if (find_on_path("strace").empty()) GTEST_SKIP() << "strace is not installed"; \
  } while (0)

// Three pairs that differ, f1 to f3, the middle one the victim; MIDDLE_HEAD
// comes before its difference.
void three_pairs(scratch_dir const &dir, std::string const &middle_head = "") {
  for (char const *name : {"f1", "f2", "f3"}) {
    std::string n = name;
    std::string head = n == "f2" ? middle_head : "";
    dir.write("a/" + n, head + n + " old\n");
    dir.write("b/" + n, head + n + " new\n");
  }
}

std::string hunk(std::string const &name) {
  return "diff -r a/" + name + " b/" + name + "\n1c1\n< " + name + " old\n---\n> " + name +
         " new\n";
}

struct strace_case {
  char const *title;
  std::vector<std::string> strace_args;
  std::vector<std::string> options;  // before the operands a and b
  std::string out, err;
  int status;
};

TEST(DiffWalkFaults, ReadErrorCostsOnlyItsPair) {
  SKIP_WITHOUT_STRACE();
  // Longer than a block of the byte comparison, the same on both sides up
  // to the last line, so that both the line and the byte reading go on
  // after the first block; short enough to be read, not mapped.
  std::string long_head(200000, 'x');
  long_head += "\n";
  std::vector<std::string> const eio_on_f2 = {"-P", "b/f2", "-e", "trace=read", "-e",
                                             "inject=read:error=EIO"};
  std::vector<std::string> const eio_after_first_block = {"-P", "b/f2", "-e", "trace=read", "-e",
                                                          "inject=read:error=EIO:when=2+"};
  std::string const both = hunk("f1") + hunk("f3");
  std::string const brief = "Files a/f1 and b/f1 differ\nFiles a/f3 and b/f3 differ\n";
  std::string const eio = "diff: b/f2: Input/output error\n";
  strace_case const cases[] = {
      {"first read fails", eio_on_f2, {"-r"}, both, eio, 2},
      {"read after the first block fails", eio_after_first_block, {"-r"}, both, eio, 2},
      {"brief, first read fails", eio_on_f2, {"-rq"}, brief, eio, 2},
      {"brief, read after the first block fails", eio_after_first_block, {"-rq"}, brief, eio, 2},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.title);
    scratch_dir dir;
    three_pairs(dir, long_head);
    std::vector<std::string> args = c.options;
    args.push_back("a");
    args.push_back("b");
    run_result r = run_diff(dir, c.strace_args, args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}


// Pseudo-files that cannot be read, met through links in a walk: reading a
// process's own memory from offset 0 (never mapped) fails.
TEST(DiffWalkFaults, UnreadablePseudoFileCostsOnlyItsPair) {
  scratch_dir dir;
  three_pairs(dir);
  ASSERT_EQ(symlink("/proc/self/mem", (dir / "a/0mem").c_str()), 0);
  dir.write("b/0mem", "text\n");
  ASSERT_EQ(symlink("/proc/self/mem", (dir / "b/f25").c_str()), 0);
  dir.write("a/f25", "text\n");
  run_result r = run_diff(dir, {}, {"-r", "a", "b"});
  EXPECT_EQ(r.out, hunk("f1") + hunk("f2") + hunk("f3"));
  EXPECT_EQ(r.err, "diff: a/0mem: Input/output error\ndiff: b/f25: Input/output error\n");
  EXPECT_EQ(r.status, 2);
}

// Replaces the entry b/f2 by a FIFO ('p') or a directory ('d') while diff
// is held just after taking its status, so that the open meets what the
// status did not: strace traces that status inquiry into TRACE and holds
// diff for a while after it; a child waits for the trace line and swaps.
pid_t swap_after_status(scratch_dir const &dir, std::string const &trace, char kind) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  alarm(30);
  for (int i = 0; i < 2000; i++) {
    // strace may write a call's arguments as it starts; the note on the
    // delay comes only once the call has returned.
    if (file_exists(trace) && read_file(trace).find("(DELAYED)") != std::string::npos) {
      std::string f2 = dir / "b/f2";
      if (unlink(f2.c_str()) != 0) _exit(2);
      int made = kind == 'p' ? mkfifo(f2.c_str(), 0644) : mkdir(f2.c_str(), 0755);
      _exit(made == 0 ? 0 : 3);
    }
    usleep(5000);
  }
  _exit(1);
}

TEST(DiffWalkFaults, EntryReplacedBetweenStatusAndOpen) {
  SKIP_WITHOUT_STRACE();
  struct {
    char const *title;
    char kind;
    std::string out, err;
    int status;
  } const cases[] = {
      // A FIFO that nobody writes would hold an open that waits forever.
      {"by a FIFO", 'p',
       hunk("f1") + "File a/f2 is a regular file while file b/f2 is a fifo\n" + hunk("f3"), "", 1},
      {"by a directory", 'd', hunk("f1") + hunk("f3"), "diff: b/f2: Is a directory\n", 2},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.title);
    scratch_dir dir;
    three_pairs(dir);
    std::string trace = dir / "trace";
    pid_t swapper = swap_after_status(dir, trace, c.kind);
    run_result r = run_diff(dir,
                            {"-o", trace, "-P", "b/f2", "-e", "trace=%%stat", "-e",
                             "inject=%%stat:delay_exit=2000000:when=1"},
                            {"-r", "a", "b"}, 20);
    int swapped = -1;
    waitpid(swapper, &swapped, 0);
    // Lets a diff that hangs in its open go, should it still be there.
    int writer = open((dir / "b/f2").c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    EXPECT_TRUE(WIFEXITED(swapped) && WEXITSTATUS(swapped) == 0) << "the entry was not replaced";
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// Entries listed as files that are folders by the time they are examined
// (a tree changing during the walk): they are walked as folders, on one
// thread or on several, where the pairs listed as files are examined on
// worker threads.
TEST(DiffWalkFaults, EntriesListedAsFilesThatBecameFolders) {
  SKIP_WITHOUT_STRACE();
  for (char const *jobs : {"--jobs=1", "--jobs=6"}) {
    SCOPED_TRACE(jobs);
    scratch_dir dir;
    three_pairs(dir);
    std::string trace = dir / "trace";
    pid_t swapper = fork();
    if (swapper == 0) {
      alarm(30);
      for (int i = 0; i < 2000; i++) {
        if (file_exists(trace) && read_file(trace).find("(DELAYED)") != std::string::npos) {
          for (char const *side : {"a", "b"}) {
            std::string f2 = dir / (std::string(side) + "/f2");
            if (unlink(f2.c_str()) != 0 || mkdir(f2.c_str(), 0755) != 0) _exit(2);
            write_file(f2 + "/x", std::string(side) + "\n");
          }
          _exit(0);
        }
        usleep(5000);
      }
      _exit(1);
    }
    // The listing of b is held up once it has been read.
    run_result r = run_diff(dir,
                            {"-o", trace, "-P", "b", "-e", "trace=getdents64", "-e",
                             "inject=getdents64:delay_exit=2000000:when=1"},
                            {jobs, "-r", "a", "b"}, 20);
    int swapped = -1;
    waitpid(swapper, &swapped, 0);
    EXPECT_TRUE(WIFEXITED(swapped) && WEXITSTATUS(swapped) == 0) << "the entries were not replaced";
    EXPECT_EQ(r.out, hunk("f1") + "diff -r a/f2/x b/f2/x\n1c1\n< a\n---\n> b\n" + hunk("f3"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
  }
}

// A FIFO named as an operand is read as it always was: diff waits for a
// writer that comes only after diff has started, instead of taking the
// FIFO for empty.
TEST(DiffWalkFaults, FifoOperandWaitsForItsWriter) {
  scratch_dir dir;
  std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  dir.write("file", "late text\n");
  pid_t writer = fork();
  if (writer == 0) {
    alarm(30);
    usleep(300000);
    int fd = open(fifo.c_str(), O_WRONLY);
    _exit(fd >= 0 && write(fd, "late text\n", 10) == 10 ? 0 : 1);
  }
  run_result r = run_diff(dir, {}, {"fifo", "file"}, 20);
  // A diff that took the FIFO for empty left the writer waiting for it.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  int written = -1;
  waitpid(writer, &written, 0);
  if (reader >= 0) close(reader);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Every other fault of one entry in a walk: its pair gets its message and
// a status of 2, and the entries after it are still compared.
TEST(DiffWalkFaults, EntryFaultsCostOnlyTheirPair) {
  SKIP_WITHOUT_STRACE();
  std::string const f = "diff -r a/f b/f\n1c1\n< a\n---\n> b\n";
  std::string const x = "diff -r a/sub/x b/sub/x\n1c1\n< a\n---\n> b\n";
  std::string const z = "diff -r a/z b/z\n1c1\n< a\n---\n> b\n";
  auto inject = [](char const *path, char const *spec) {
    return std::vector<std::string>{"-P", path, "-e", std::string("inject=") + spec};
  };
  strace_case const cases[] = {
      {"listing cannot be read", inject("a/sub", "getdents64:error=EIO"), {"-r"}, f + z,
       "diff: a/sub: Input/output error\n", 2},
      {"folder cannot be opened", inject("a/sub", "openat:error=EACCES"), {"-r"}, f + z,
       "diff: a/sub: Permission denied\n", 2},
      {"no status", inject("b/f", "%%stat:error=EOVERFLOW:when=1"), {"-r"}, x + z,
       "diff: b/f: Value too large for defined data type\n", 2},
      {"no status of the file opened", inject("b/f", "%%stat:error=EOVERFLOW:when=2"), {"-r"},
       x + z, "diff: b/f: Value too large for defined data type\n", 2},
      {"file cannot be opened", inject("b/f", "openat:error=EMFILE"), {"-r"}, x + z,
       "diff: b/f: Too many open files\n", 2},
      {"file cannot be closed", inject("b/f", "close:error=EIO"), {"-r"}, f + x + z,
       "diff: b/f: Input/output error\n", 2},
      {"link cannot be read", inject("b/l", "readlink,readlinkat:error=EIO"),
       {"-r", "--no-dereference"},
       "diff -r --no-dereference a/f b/f\n1c1\n< a\n---\n> b\n"
       "diff -r --no-dereference a/sub/x b/sub/x\n1c1\n< a\n---\n> b\n"
       "diff -r --no-dereference a/z b/z\n1c1\n< a\n---\n> b\n",
       "diff: b/l: Input/output error\n", 2},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.title);
    scratch_dir dir;
    for (char const *side : {"a", "b"}) {
      std::string s = side;
      for (char const *name : {"f", "sub/x", "z"}) dir.write(s + "/" + name, s + "\n");
      if (c.options.size() > 1) {  // --no-dereference: links are compared as links
        ASSERT_EQ(symlink("target", (dir / (s + "/l")).c_str()), 0);
      }
    }
    std::vector<std::string> args = c.options;
    args.push_back("a");
    args.push_back("b");
    run_result r = run_diff(dir, c.strace_args, args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// Names that grow past what the system takes, deep in both trees.
TEST(DiffWalkFaults, NameTooLongCostsOnlyItsPair) {
  scratch_dir dir;
  std::string const component(200, 'n');
  std::string too_long[2];
  for (int i = 0; i < 2; i++) {
    std::string path = i == 0 ? "a" : "b";
    int at = -1;
    ASSERT_EQ(mkdir((dir / path).c_str(), 0755), 0);
    int fd = open((dir / path).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // Each level is made relative to the one above, which any length allows.
    for (int level = 0; level < 22; level++) {
      std::string name = component + std::to_string(level);
      path += "/" + name;
      if (too_long[i].empty() && path.size() >= PATH_MAX) too_long[i] = path;
      ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
      at = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
      close(fd);
      fd = at;
      ASSERT_GE(fd, 0);
    }
    close(fd);
    ASSERT_FALSE(too_long[i].empty());
  }
  dir.write("a/z", "a\n");
  dir.write("b/z", "b\n");
  run_result r = run_diff(dir, {}, {"-r", "a", "b"});
  EXPECT_EQ(r.out, "diff -r a/z b/z\n1c1\n< a\n---\n> b\n");
  EXPECT_EQ(r.err, "diff: " + too_long[0] + ": File name too long\ndiff: " + too_long[1] +
                       ": File name too long\n");
  EXPECT_EQ(r.status, 2);
}

}  // namespace

// A mapped file that another process shortens can only end the run, so
// only a run of one pair maps its files; in a walk, and with several
// operands, large files are read and a shortened one ends early within its
// own pair. Seen through the calls that touch the large file.
TEST(DiffWalkFaults, LargeFilesAreMappedOnlyWhenNoOtherPairFollows) {
  SKIP_WITHOUT_STRACE();
  scratch_dir dir;
  three_pairs(dir);
  std::string big(1 << 20, 'x');
  for (size_t i = 99; i < big.size(); i += 100) big[i] = '\n';
  dir.write("a/big", big + "old\n");
  dir.write("b/big", big + "new\n");
  struct row {
    char const *name;
    std::vector<std::string> args;
    bool mapped;
  };
  std::vector<row> const rows = {
      {"one pair", {"a/big", "b/big"}, true},
      {"walk", {"-r", "a", "b"}, false},
      {"walk, brief", {"-rq", "a", "b"}, false},
      {"several operands", {"--from-file=a/big", "b/big", "b/f1"}, false},
  };
  for (row const &r : rows) {
    SCOPED_TRACE(r.name);
    run_result res = run_diff(dir, {"-P", "a/big", "-e", "trace=mmap,read"}, r.args);
    EXPECT_EQ(res.status, 1) << res.err;
    std::string log = read_file(dir / "strace.log");
    EXPECT_EQ(log.find("mmap(") != std::string::npos, r.mapped) << log;
    if (!r.mapped) {
      EXPECT_NE(log.find("read("), std::string::npos) << log;
    }
  }
}
