// Two files compared on several threads, read or mapped: whatever the
// number of threads, the window found is the one a scan from the start
// meets first, whether it holds a difference, a read that fails or a file
// that ends early; and
// same_contents on large mapped files answers, and reports a page that
// cannot be read, exactly as one thread scanning in order does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "lib/progname.h"
#include "src/diff/diff.h"
#include "src/diff/input/equal_bytes.h"
#include "src/diff/input/input.h"
#include "src/diff/input/mapping.h"
#include "tests/support/files.h"

namespace {

constexpr size_t WINDOW = 4096;

// Bytes that differ from window to window, so that a window compared
// against the wrong one would not pass as equal.
std::string pattern(size_t size) {
  std::string s(size, '\0');
  for (size_t i = 0; i < size; i++) s[i] = static_cast<char>('a' + (i * 7 + i / 4093) % 26);
  return s;
}

struct window_case {
  char const *title;
  size_t size;               // bytes compared
  std::vector<size_t> flip;  // bytes of the second file changed
  size_t second_size;        // the second file cut to this size (0: as long)
  size_t want;               // the first unequal window
};

size_t const windows = 64;
size_t const whole = windows * WINDOW;

std::vector<window_case> const window_cases = {
    {"equal", whole, {}, 0, windows},
    {"equal, a part window at the end", whole + 100, {}, 0, windows + 1},
    {"equal, less than one window", 100, {}, 0, 1},
    {"nothing to compare", 0, {}, 0, 0},
    {"first byte differs", whole, {0}, 0, 0},
    {"a middle window differs", whole, {31 * WINDOW + 17}, 0, 31},
    {"the last byte differs", whole, {whole - 1}, 0, windows - 1},
    {"the last byte of a part window differs", whole + 100, {whole + 99}, 0, windows},
    {"the first byte of a window differs", whole, {40 * WINDOW}, 0, 40},
    {"the second file ends early", whole, {}, 40 * WINDOW + 5, 40},
    {"the second file ends at a window's edge", whole, {}, 40 * WINDOW, 40},
    {"an early difference before an early end", whole, {10 * WINDOW + 3}, 40 * WINDOW, 10},
    {"an early end before a later difference", whole, {50 * WINDOW}, 10 * WINDOW + 1, 10},
    {"many windows differ: the first counts",
     whole,
     {63 * WINDOW, 7 * WINDOW, 30 * WINDOW, 8 * WINDOW},
     0,
     7},
};

// The first COUNT bytes of the file open as DESC mapped as the comparison
// maps them (pages past the file's end included), or null for none.
struct mapped {
  char *at = nullptr;
  size_t length = 0;
  mapped(int desc, size_t count) {
    length = (count + 4095) & ~static_cast<size_t>(4095);
    if (length == 0) return;
    void *m = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, desc, 0);
    EXPECT_NE(m, MAP_FAILED);
    if (m != MAP_FAILED) at = static_cast<char *>(m);
  }
  ~mapped() {
    if (at) munmap(at, length);
  }
};

TEST(DiffEqualBytes, FindsTheFirstUnequalWindowOnAnyNumberOfThreads) {
  for (auto const &c : window_cases) {
    scratch_dir dir;
    std::string first = pattern(c.size), second = first;
    for (size_t at : c.flip) second[at] ^= 1;
    if (c.second_size) second.resize(c.second_size);
    int a = open(dir.write("a", first).c_str(), O_RDONLY);
    int b = open(dir.write("b", second).c_str(), O_RDONLY);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    mapped a_map(a, c.size), b_map(b, c.size);
    for (int threads : {1, 2, 3, 8, 100}) {
      EXPECT_EQ(first_unequal_window(a, b, c.size, WINDOW, threads), c.want)
          << c.title << ", " << threads << " threads";
      // Read with pread: where a later read of the files starts is untouched.
      EXPECT_EQ(lseek(a, 0, SEEK_CUR), 0) << c.title;
      // Mapped: a page past the end of a file cannot be read in.
      EXPECT_EQ(first_unequal_window_mapped(a_map.at, b_map.at, c.size, WINDOW, threads), c.want)
          << c.title << ", mapped, " << threads << " threads";
    }
    close(a);
    close(b);
  }
}

TEST(DiffEqualBytes, AReadThatFailsIsAnUnequalWindow) {
  scratch_dir dir;
  std::string data = pattern(whole);
  int a = open(dir.write("a", data).c_str(), O_RDONLY);
  // Open for writing only: every read fails.
  int b = open(dir.write("b", data).c_str(), O_WRONLY);
  // A directory: reads fail as well.
  int d = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  for (int threads : {1, 8}) {
    EXPECT_EQ(first_unequal_window(a, b, whole, WINDOW, threads), 0u) << threads;
    EXPECT_EQ(first_unequal_window(d, a, whole, WINDOW, threads), 0u) << threads;
  }
  close(a);
  close(b);
  close(d);
}

// Threads that finish out of order must not let a later window win: with
// every window from the sixth on differing, any answer but 5 is a race lost.
TEST(DiffEqualBytes, ALaterWindowNeverWinsARace) {
  scratch_dir dir;
  std::string first = pattern(whole), second = first;
  for (size_t w = 5; w < windows; w++) second[w * WINDOW + w] ^= 1;
  int a = open(dir.write("a", first).c_str(), O_RDONLY);
  int b = open(dir.write("b", second).c_str(), O_RDONLY);
  mapped a_map(a, whole), b_map(b, whole);
  for (int round = 0; round < 200; round++) {
    ASSERT_EQ(first_unequal_window(a, b, whole, WINDOW, 8), 5u) << round;
    ASSERT_EQ(first_unequal_window_mapped(a_map.at, b_map.at, whole, WINDOW, 8), 5u) << round;
  }
  close(a);
  close(b);
}

TEST(DiffEqualBytes, ThreadsAreNeverMoreThanTheWindows) {
  EXPECT_EQ(comparison_threads(WINDOW, WINDOW), 1);
  EXPECT_EQ(comparison_threads(WINDOW + 1, WINDOW), sysconf(_SC_NPROCESSORS_ONLN) > 1 ? 2 : 1);
  EXPECT_GE(comparison_threads(1000 * WINDOW, WINDOW), 1);
  EXPECT_LE(comparison_threads(1000 * WINDOW, WINDOW), 1000);
}

// Large files compared whole through their mappings, as diff's run of one
// pair does: past THREADS_FROM bytes the windows are shared among threads.
size_t const large =
    THREADS_FROM + 3 * 1024 * 1024 + 123;  // nine windows of 4 MiB, the last a part
size_t const big_window = 4 * 1024 * 1024;

struct mapped_side {
  input_file side = {};
  mapped_side(std::string const &path, char const *name) {
    side.name = name;
    side.desc = open(path.c_str(), O_RDONLY);
    EXPECT_GE(side.desc, 0);
    EXPECT_EQ(fstat(side.desc, &side.stat), 0);
    sip(&side, true);
    EXPECT_TRUE(map_file(&side)) << path;
  }
  ~mapped_side() {
    release_buffer(&side);
    close(side.desc);
  }
};

struct contents_case {
  char const *title;
  std::vector<size_t> flip;  // bytes of b changed
  size_t a_cut, b_cut;       // a and b truncated to this after mapping (0: kept)
  bool want;
  char const *want_err;  // what is reported
  int a_error, b_error;  // read_error of each side after the comparison
};

std::vector<contents_case> const contents_cases = {
    {"equal", {}, 0, 0, true, "", 0, 0},
    {"differing in the first byte", {0}, 0, 0, false, "", 0, 0},
    {"differing in a middle window", {5 * big_window + 999}, 0, 0, false, "", 0, 0},
    {"differing in the last byte", {large - 1}, 0, 0, false, "", 0, 0},
    {"b cut short", {}, 0, 6 * big_window + 10, false, "diff: b: Bad address\n", 0, EFAULT},
    {"a difference before b ends early", {2 * big_window}, 0, 6 * big_window, false, "", 0, 0},
    // Cut inside the very window of the difference: that window cannot be
    // read in, which a scan meets before it compares the window's bytes.
    {"b ends early in the window of a difference",
     {6 * big_window + 100},
     0,
     6 * big_window + 4096,
     false,
     "diff: b: Bad address\n",
     0,
     EFAULT},
    {"b ends early before a difference",
     {8 * big_window},
     0,
     3 * big_window,
     false,
     "diff: b: Bad address\n",
     0,
     EFAULT},
    // The first window one side cannot read decides which one is reported;
    // within one window, side a is read in first.
    {"both end early, b first",
     {},
     7 * big_window,
     4 * big_window,
     false,
     "diff: b: Bad address\n",
     0,
     EFAULT},
    {"both end early in one window",
     {},
     4 * big_window + 1,
     4 * big_window + 2,
     false,
     "diff: a: Bad address\n",
     EFAULT,
     0},
};

TEST(DiffEqualBytes, SameContentsOfLargeMappedFilesAsOneThreadFindsThem) {
  set_program_name("diff");
  std::string data = pattern(large);
  for (auto const &c : contents_cases) {
    scratch_dir dir;
    std::string changed = data;
    for (size_t at : c.flip) changed[at] ^= 1;
    std::string a_path = dir.write("a", data), b_path = dir.write("b", changed);
    mapped_side a(a_path, "a"), b(b_path, "b");
    // Shortened after they were mapped: while they are compared, as far as
    // the comparison can tell.
    if (c.a_cut) {
      ASSERT_EQ(truncate(a_path.c_str(), static_cast<off_t>(c.a_cut)), 0);
    }
    if (c.b_cut) {
      ASSERT_EQ(truncate(b_path.c_str(), static_cast<off_t>(c.b_cut)), 0);
    }
    testing::internal::CaptureStderr();
    bool same = same_contents(&a.side, &b.side, large);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(same, c.want) << c.title;
    EXPECT_EQ(err, c.want_err) << c.title;
    EXPECT_EQ(a.side.read_error, c.a_error) << c.title;
    EXPECT_EQ(b.side.read_error, c.b_error) << c.title;
    if (!c.a_cut && !c.b_cut) {
      // What a later line stage reads is still the files' data.
      EXPECT_EQ(std::string(a.side.buffer, 100), data.substr(0, 100)) << c.title;
      EXPECT_EQ(std::string(b.side.buffer + large - 100, 100), changed.substr(large - 100))
          << c.title;
    }
  }
}

}  // namespace
