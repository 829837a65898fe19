// block_read: whole blocks from files and from pipes that deliver little at
// a time; buffer_lcm: buffer sizes that suit two inputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "lib/block_read.h"
#include "tests/support/files.h"

namespace {

// A zero size gives way to the other one, and two zeros give 8192. Otherwise the least common
// multiple is wanted if it fits the limit, else the first size. For 8192 and 12288 the common
// divisor is 4096, so the multiple is 8192 * 3 = 24576: a limit of 24576 admits it, 24575 falls
// back to 8192. A multiple too big for size_t falls back in the same way.
TEST(BufferLcm, Cases) {
  struct {
    char const *name;
    size_t a, b, limit, want;
  } const cases[] = {
      {"both zero", 0, 0, SIZE_MAX, 8192},
      {"first zero", 0, 4096, SIZE_MAX, 4096},
      {"second zero", 8192, 0, SIZE_MAX, 8192},
      {"common multiple", 8192, 12288, 24576, 24576},
      {"over the limit", 8192, 12288, 24575, 8192},
      {"equal sizes", 4096, 4096, 4096, 4096},
      {"one divides the other", 512, 65536, SIZE_MAX, 65536},
      {"coprime", 4095, 4096, SIZE_MAX, 4095 * 4096},
      {"zero limit", 4096, 8192, 0, 4096},
      {"overflow", SIZE_MAX - 1, SIZE_MAX - 2, SIZE_MAX, SIZE_MAX - 1},
      {"overflow wrapping below the limit", size_t{1} << 63, 3, SIZE_MAX, size_t{1} << 63},
  };
  for (auto const &c : cases) EXPECT_EQ(buffer_lcm(c.a, c.b, c.limit), c.want) << c.name;
}

TEST(BlockRead, EmptyFileGivesZero) {
  scratch_dir dir;
  int fd = open(dir.write("empty", "").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char buffer[16];
  EXPECT_EQ(block_read(fd, buffer, sizeof buffer), 0u);
  close(fd);
}

TEST(BlockRead, FileShortOnlyAtEnd) {
  scratch_dir dir;
  std::string contents(10000, 'x');
  // The letters repeat every 26 bytes, and 6000 % 26 is 20, so the second read must begin with
  // 'u'. Starting again from the top of the file would show as 'a'.
  for (size_t i = 0; i < contents.size(); i++) contents[i] = static_cast<char>('a' + i % 26);
  int fd = open(dir.write("f", contents).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::string buffer(6000, '\0');
  ASSERT_EQ(block_read(fd, buffer.data(), 6000), 6000u);
  EXPECT_EQ(buffer, contents.substr(0, 6000));
  // Only 4000 of the 10000 bytes remain. The tail of the buffer still holds bytes from the first
  // read, so only the first 4000 are compared.
  ASSERT_EQ(block_read(fd, buffer.data(), 6000), 4000u);
  EXPECT_EQ(buffer.substr(0, 4000), contents.substr(6000));
  EXPECT_EQ(block_read(fd, buffer.data(), 6000), 0u);
  close(fd);
}

// A writer child that sends TOTAL bytes in pieces of PIECE bytes, pausing
// between them so that every read sees at most one piece.
pid_t start_trickle(int fd, size_t total, size_t piece) {
  // The child leaves through _exit on both paths, so it never returns into the test runner or
  // flushes stdio buffers copied from the parent.
  pid_t pid = fork();
  if (pid == 0) {
    std::string data(total, '\0');
    for (size_t i = 0; i < total; i++) data[i] = static_cast<char>(i * 7);
    for (size_t at = 0; at < total; at += piece) {
      // The last piece may be shorter: 3000 bytes in pieces of 7 end with one of 4.
      size_t n = total - at < piece ? total - at : piece;
      if (write(fd, data.data() + at, n) != static_cast<ssize_t>(n)) _exit(1);
      usleep(200);
    }
    _exit(0);
  }
  return pid;
}

TEST(BlockRead, PipeInSmallPieces) {
  struct {
    char const *name;
    size_t total, piece, count, want;
  } const cases[] = {
      {"fills the buffer", 3000, 7, 2000, 2000},
      {"stops at end of input", 1000, 13, 4096, 1000},
      {"exact fit", 1024, 1, 1024, 1024},
  };
  for (auto const &c : cases) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = start_trickle(fds[1], c.total, c.piece);
    ASSERT_GT(pid, 0);
    // The parent must drop its write end before reading. While it stayed open, the pipe would
    // never report end of input, and the row asking for 4096 of 1000 bytes would wait forever.
    close(fds[1]);
    std::string buffer(c.count, '\0');
    size_t got = block_read(fds[0], buffer.data(), c.count);
    EXPECT_EQ(got, c.want) << c.name;
    bool intact = true;
    // A failed read returns all ones, so the second bound keeps the index inside the buffer.
    for (size_t i = 0; i < got && i < c.count; i++)
      if (buffer[i] != static_cast<char>(i * 7)) intact = false;
    EXPECT_TRUE(intact) << c.name;
    close(fds[0]);
    int status;
    // In the first row 1000 bytes are left unread. The child inherited a read end too, so its
    // writes don't fail; the rest must fit in the pipe's buffer for the child to exit and this
    // wait to end.
    waitpid(pid, &status, 0);
  }
}

TEST(BlockRead, FailureGivesAllOnesAndErrno) {
  struct {
    char const *name;
    int fd;
    int want_errno;
  } const cases[] = {
      {"closed descriptor", -1, EBADF},
      {"directory", open("/", O_RDONLY | O_DIRECTORY), EISDIR},
  };
  for (auto const &c : cases) {
    char buffer[64];
    // Cleared so that a value left by an earlier call can't satisfy the check below.
    errno = 0;
    EXPECT_EQ(block_read(c.fd, buffer, sizeof buffer), SIZE_FAILURE) << c.name;
    EXPECT_EQ(errno, c.want_errno) << c.name;
    if (c.fd >= 0) close(c.fd);
  }
}

}  // namespace
