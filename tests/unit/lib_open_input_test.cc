// open_input: never waits on a FIFO, leaves the descriptor of anything but a
// regular file blocking, and reports the status of the file it opened;
// wait_for_fifo_writer: a FIFO so opened is read as a blocking open would
// have read it.
#include "lib/open_input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/support/files.h"

namespace {

// Runs open_input in a child under an alarm, so that an open that waits
// fails the test instead of hanging it. The child's status tells what it saw:
// 0 opened a FIFO that is blocking again, else the step that went wrong.
int open_fifo_in_child(std::string const &path) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    struct stat st;
    int fd = open_input(path.c_str(), 0, &st);
    if (fd < 0) _exit(3);
    if (!S_ISFIFO(st.st_mode)) _exit(4);
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK)) _exit(5);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

TEST(OpenInput, FifoWithoutWriterDoesNotWait) {
  scratch_dir dir;
  std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(open_fifo_in_child(fifo), 0) << "128 + SIGALRM means the open waited for a writer";
}

// Reads, in a child under an alarm, what a writer that opens the FIFO only
// DELAY_MS after the reader started writes into it.
std::string read_fifo_after_waiting(std::string const &path, int delay_ms) {
  int result[2];
  if (pipe(result) != 0) return "pipe failed";
  pid_t reader = fork();
  if (reader == 0) {
    alarm(10);
    close(result[0]);
    struct stat st;
    int fd = open_input(path.c_str(), 0, &st);
    if (fd < 0) _exit(3);
    if (wait_for_fifo_writer(fd) != 0) _exit(4);
    char buffer[64];
    ssize_t n, total = 0;
    while ((n = read(fd, buffer + total, sizeof buffer - total)) > 0) total += n;
    if (n < 0 || write(result[1], buffer, total) != total) _exit(5);
    _exit(0);
  }
  close(result[1]);
  pid_t writer = fork();
  if (writer == 0) {
    alarm(10);
    usleep(delay_ms * 1000);
    int w = open(path.c_str(), O_WRONLY);
    if (w < 0 || write(w, "late text\n", 10) != 10) _exit(1);
    _exit(0);
  }
  std::string text;
  char buffer[64];
  ssize_t n;
  while ((n = read(result[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
  close(result[0]);
  int status = 0;
  waitpid(reader, &status, 0);
  waitpid(writer, nullptr, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    text += "<reader status " + std::to_string(status) + ">";
  return text;
}

TEST(OpenInput, FifoWriterThatComesLaterIsWaitedFor) {
  scratch_dir dir;
  std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read_fifo_after_waiting(fifo, 300), "late text\n");
}

TEST(OpenInput, RegularFileStatusIsThatOfTheDescriptor) {
  scratch_dir dir;
  std::string path = dir.write("f", "some text\n");
  struct stat st;
  int fd = open_input(path.c_str(), 0, &st);
  ASSERT_GE(fd, 0);
  struct stat by_name;
  ASSERT_EQ(stat(path.c_str(), &by_name), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_ino, by_name.st_ino);
  EXPECT_EQ(st.st_dev, by_name.st_dev);
  EXPECT_EQ(st.st_size, 10);
  // O_NONBLOCK may stay: it changes nothing in the reads of a regular file.
  int flags = fcntl(fd, F_GETFL);
  EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  char buffer[32];
  EXPECT_EQ(read(fd, buffer, sizeof buffer), 10);
  close(fd);
}

TEST(OpenInput, DirectoryOpensAndSaysSo) {
  scratch_dir dir;
  struct stat st;
  int fd = open_input(dir.path().c_str(), 0, &st);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  close(fd);
}

TEST(OpenInput, FailuresSetErrnoAndReturnMinusOne) {
  scratch_dir dir;
  std::string target = dir.write("target", "x");
  std::string link = dir / "link";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  struct {
    char const *name;
    std::string path;
    int extra_flags;
    int want_errno;
  } const cases[] = {
      {"missing file", dir / "missing", 0, ENOENT},
      {"missing directory on the way", dir / "missing/f", 0, ENOENT},
      {"extra flags are honoured", link, O_NOFOLLOW, ELOOP},
      {"a file is no directory", target, O_DIRECTORY, ENOTDIR},
  };
  for (auto const &c : cases) {
    struct stat st;
    errno = 0;
    EXPECT_EQ(open_input(c.path.c_str(), c.extra_flags, &st), -1) << c.name;
    EXPECT_EQ(errno, c.want_errno) << c.name;
  }
}

}  // namespace
