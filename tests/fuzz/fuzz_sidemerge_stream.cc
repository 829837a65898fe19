// Fuzz target for sidemerge's merge loop: arbitrary merge-assist streams and
// replies, checked against a slow model of the loop (what reaches the
// output file and the screen, and whether the merge ends normally, quits or
// refuses a line). Each input runs in a child, as refusals exit. Input
// layout: the stream, a NUL, then one byte per reply (l, r, 1 or 2).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "src/sidemerge/interact.h"
#include "src/sidemerge/settings.h"

#define CHECK(cond)                                                                             \
  do {                                                                                          \
    if (!(cond)) {                                                                              \
      fprintf(stderr, "fuzz_sidemerge_stream: check failed at line %d: %s\n", __LINE__, #cond); \
      abort();                                                                                  \
    }                                                                                           \
  } while (0)

extern "C" {
[[noreturn]] void __real_exit(int status);
[[noreturn]] void __wrap_exit(int status);
}

namespace {

bool in_child = false;
constexpr int INPUT_LINES = 40;
constexpr int EXIT_QUIT = 3;  // the child's status when interact returned false

std::string input_lines(char letter) {
  std::string s;
  for (int i = 1; i <= INPUT_LINES; i++) s += letter + std::to_string(i) + "\n";
  return s;
}

struct outcome {
  int status;  // 0 merged, EXIT_QUIT, or 2 for a refused block line
  std::string output;
  std::string screen;
};

// An unsigned decimal count that fits in 63 bits, ending at TERMINATOR.
bool model_count(std::string const &line, size_t *at, char terminator, int64_t *count) {
  size_t p = *at;
  if (p >= line.size() || !isdigit(static_cast<unsigned char>(line[p]))) return false;
  unsigned __int128 value = 0;
  for (; p < line.size() && isdigit(static_cast<unsigned char>(line[p])); p++) {
    value = value * 10 + (line[p] - '0');
    if (value > INT64_MAX) return false;
  }
  if (terminator ? p >= line.size() || line[p] != terminator : p != line.size()) return false;
  *at = p + 1;
  *count = static_cast<int64_t>(value);
  return true;
}

outcome model(std::string const &stream, std::string const &replies) {
  outcome o = {0, "", ""};
  std::string const left = input_lines('a'), right = input_lines('b');
  auto line_at = [](std::string const &text, int64_t index) {
    size_t start = 0;
    for (int64_t i = 0; i < index; i++) start = text.find('\n', start) + 1;
    return text.substr(start, text.find('\n', start) + 1 - start);
  };
  int64_t left_next = 0, right_next = 0;  // lines consumed (at most INPUT_LINES)
  int64_t left_line = 1, right_line = 1;
  size_t reply = 0;
  size_t pos = 0;
  for (;;) {
    if (pos == stream.size()) return o;
    size_t newline = stream.find('\n', pos);
    // Messages of diff are shown whatever their length; one cut short by
    // the end of the stream still ends its screen line.
    if (stream[pos] == ' ') {
      size_t end = newline == std::string::npos ? stream.size() : newline;
      o.screen += stream.substr(pos + 1, end - pos - 1) + "\n";
      if (newline == std::string::npos) {
        o.status = EXIT_QUIT;
        return o;
      }
      pos = newline + 1;
      continue;
    }
    if (newline == std::string::npos || newline - pos >= 256) {
      o.status = EXIT_QUIT;
      return o;
    }
    std::string line = stream.substr(pos, newline - pos);
    pos = newline + 1;
    size_t at = 1;
    int64_t a, b;
    if (!model_count(line, &at, ',', &a) || !model_count(line, &at, '\0', &b) ||
        INT64_MAX - left_line < a || INT64_MAX - right_line < b ||
        (line[0] != 'i' && line[0] != 'c')) {
      o.status = 2;
      return o;
    }
    // The display rows: copied, or passed over for hidden unchanged runs.
    for (int64_t rows = a < b ? b : a; rows > 0 && pos < stream.size(); rows--) {
      size_t end = stream.find('\n', pos);
      end = end == std::string::npos ? stream.size() : end + 1;
      if (line[0] == 'c' || !settings.suppress_common_lines)
        o.screen += stream.substr(pos, end - pos);
      pos = end;
    }
    bool take_left = true;
    if (line[0] == 'c') {
      o.screen += "%";
      if (reply == replies.size()) {
        o.status = EXIT_QUIT;
        return o;
      }
      char r = replies[reply++];
      take_left = r == 'l' || r == '1';
    }
    int64_t left_take = a < INPUT_LINES - left_next ? a : INPUT_LINES - left_next;
    int64_t right_take = b < INPUT_LINES - right_next ? b : INPUT_LINES - right_next;
    if (take_left) {
      for (int64_t i = 0; i < left_take; i++) o.output += line_at(left, left_next + i);
    } else {
      for (int64_t i = 0; i < right_take; i++) o.output += line_at(right, right_next + i);
    }
    left_next += left_take;
    right_next += right_take;
    left_line += a;
    right_line += b;
  }
}

std::string read_all(int fd) {
  std::string s;
  char buf[4096];
  lseek(fd, 0, SEEK_SET);
  ssize_t got;
  while ((got = read(fd, buf, sizeof buf)) > 0) s.append(buf, got);
  return s;
}

int memory_file(char const *name, std::string const &contents) {
  int fd = memfd_create(name, 0);
  CHECK(fd >= 0);
  CHECK(write(fd, contents.data(), contents.size()) == static_cast<ssize_t>(contents.size()));
  lseek(fd, 0, SEEK_SET);
  return fd;
}

outcome run_interact(std::string const &stream, std::string const &replies) {
  std::string reply_text;
  for (char r : replies) reply_text += std::string(1, r) + "\n";
  int stream_fd = memory_file("stream", stream);
  int left_fd = memory_file("left", input_lines('a'));
  int right_fd = memory_file("right", input_lines('b'));
  int replies_fd = memory_file("replies", reply_text);
  int output_fd = memory_file("output", "");
  int screen_fd = memory_file("screen", "");
  bool hide = settings.suppress_common_lines;

  // The child must not write out what the fuzzer left in its buffers.
  fflush(nullptr);
  pid_t pid = fork();
  CHECK(pid >= 0);
  if (pid == 0) {
    in_child = true;
    dup2(replies_fd, STDIN_FILENO);
    dup2(screen_fd, STDOUT_FILENO);
    int null_fd = open("/dev/null", O_WRONLY);
    dup2(null_fd, STDERR_FILENO);
    clearerr(stdin);
    setvbuf(stdin, nullptr, _IONBF, 0);
    settings = {};
    settings.suppress_common_lines = hide;
    merge_stream d = {};
    d.rows_of_runs = true;
    merge_side l = {}, r = {};
    l.name = "L";
    r.name = "R";
    lf_init(&d.filter, fdopen(stream_fd, "r"));
    lf_init(&l.filter, fdopen(left_fd, "r"));
    lf_init(&r.filter, fdopen(right_fd, "r"));
    FILE *output = fdopen(output_fd, "w");
    merge_progress progress;
    bool merged = interact(&d, &l, &r, output, &progress) == MERGE_DONE;
    fflush(nullptr);
    _exit(merged ? 0 : EXIT_QUIT);
  }
  int status;
  // The fuzzer's timeout alarm may interrupt the wait.
  pid_t got;
  while ((got = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  CHECK(got == pid);
  CHECK(WIFEXITED(status));
  outcome o = {WEXITSTATUS(status), read_all(output_fd), read_all(screen_fd)};
  for (int fd : {stream_fd, left_fd, right_fd, replies_fd, output_fd, screen_fd}) close(fd);
  return o;
}

}  // namespace

// A refused line ends the child through exit, which must not run the
// fuzzer's exit handlers.
void __wrap_exit(int status) {
  if (!in_child) __real_exit(status);
  fflush(nullptr);
  _exit(status);
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  if (size > 4096) return 0;
  std::string input(reinterpret_cast<char const *>(data), size);
  size_t nul = input.find('\0');
  std::string stream = input.substr(0, nul);
  std::string replies;
  if (nul != std::string::npos) {
    for (size_t i = nul + 1; i < input.size(); i++) replies += "lr12"[input[i] & 3];
  }
  settings = {};
  settings.suppress_common_lines = size % 2;

  outcome want = model(stream, replies);
  outcome got = run_interact(stream, replies);
  CHECK(got.status == want.status);
  if (want.status != 2) {
    CHECK(got.output == want.output);
    CHECK(got.screen == want.screen);
  }
  return 0;
}
