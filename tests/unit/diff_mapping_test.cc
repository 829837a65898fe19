// Private mappings of input files: the data as the file holds it, writable
// room behind it on every size (also on whole pages, where the file's last
// page has none), writes that never reach the file, the sizes that are read
// instead, and a file truncated under its mapping.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "lib/progname.h"
#include "src/diff/diff.h"
#include "src/diff/input/input.h"
#include "src/diff/input/mapping.h"
#include "src/diff/lines/lines.h"
#include "src/diff/test_hooks.h"
#include "tests/support/files.h"

namespace {

struct opened {
  input_file side = {};
  explicit opened(std::string const &path) {
    side.name = "f";
    side.desc = open(path.c_str(), O_RDONLY);
    EXPECT_GE(side.desc, 0);
    EXPECT_EQ(fstat(side.desc, &side.stat), 0);
    sip(&side, true);
  }
  ~opened() {
    release_buffer(&side);
    close(side.desc);
  }
};

std::string contents(size_t size) {
  std::string s;
  for (size_t i = 0; s.size() < size; i++) s += "line " + std::to_string(i) + "\n";
  s.resize(size);
  return s;
}

TEST(DiffMapping, MapsWithRoomAndNeverWritesTheFile) {
  size_t const page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  for (size_t size : {MAP_AT_LEAST, MAP_AT_LEAST + 1, 100 * page, 100 * page - 1, 100 * page + 7,
                      3 * MAP_AT_LEAST + 12345}) {
    scratch_dir dir;
    std::string data = contents(size);
    std::string path = dir.write("f", data);
    opened f(path);
    ASSERT_TRUE(map_file(&f.side)) << size;
    EXPECT_NE(f.side.mapped_size, 0u);
    EXPECT_EQ(f.side.byte_count, size);
    EXPECT_TRUE(f.side.at_eof);
    EXPECT_GE(f.side.buffer_size, size + 9);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f.side.buffer) % 8, 0u);
    ASSERT_EQ(std::string(f.side.buffer, size), data) << size;
    // What the line stage writes: behind the data and, with
    // --strip-trailing-cr, inside it.
    for (size_t k = size; k < f.side.buffer_size; k++) f.side.buffer[k] = '\n';
    f.side.buffer[0] = '#';
    f.side.buffer[size - 1] = '#';
    EXPECT_EQ(read_file(path), data) << size;
  }
}

TEST(DiffMapping, ReadsWhatCannotBeMapped) {
  scratch_dir dir;
  {
    opened small(dir.write("small", contents(MAP_AT_LEAST - 1)));
    EXPECT_FALSE(map_file(&small.side));
    EXPECT_EQ(small.side.mapped_size, 0u);
  }
  {
    // Not read from its start: a mapping would begin at the wrong byte.
    opened moved(dir.write("moved", contents(2 * MAP_AT_LEAST)));
    ASSERT_EQ(lseek(moved.side.desc, 10, SEEK_SET), 10);
    EXPECT_FALSE(map_file(&moved.side));
  }
}

TEST(DiffMappingDeathTest, FileTruncatedUnderItsMappingIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  scratch_dir dir;
  std::string path = dir.write("f", contents(4 * MAP_AT_LEAST));
  set_program_name("diff");
  EXPECT_EXIT(
      {
        opened f(path);
        if (!map_file(&f.side)) _exit(3);
        if (truncate(path.c_str(), 0) != 0) _exit(4);
        volatile char c = f.side.buffer[3 * MAP_AT_LEAST];
        (void)c;
        _exit(0);
      },
      ::testing::ExitedWithCode(2), "^diff: f: file shrank or failed while it was compared\n$");
}

// Reads the pair at PATHS, shortens side 1 to its first page, and runs the
// line stage on two threads; exits with 0 only when nothing faulted.
[[noreturn]] void compare_after_shortening(std::string const paths[2]) {
  two_thread_hashing_bytes = 0;
  input_file sides[2] = {};
  char const *names[2] = {"old", "new"};
  for (int f = 0; f < 2; f++) {
    sides[f].name = names[f];
    sides[f].desc = open(paths[f].c_str(), O_RDONLY);
    if (sides[f].desc < 0 || fstat(sides[f].desc, &sides[f].stat) != 0) _exit(3);
  }
  compare_options options;
  if (read_pair(sides, false, false, &options) != PAIR_TEXT) _exit(4);
  if (!sides[1].mapped_size) _exit(5);
  if (truncate(paths[1].c_str(), 4096) != 0) _exit(6);
  prepare_lines(sides, &options);
  _exit(0);
}

// Side 1 is hashed on a thread of its own when both sides are large: a page
// of it that vanishes there ends the run with the same message. Side 1
// lacks the final newline that side 0 has, so no suffix is looked for and
// nothing before the hashing reads its pages past the first.
TEST(DiffMappingDeathTest, PageVanishingUnderTheSecondThreadIsReported) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  scratch_dir dir;
  // Whole pages, so that the newline appended to side 1 and the sentinel
  // lie in the room behind the file, which a truncation leaves alone.
  std::string text = contents(8 * MAP_AT_LEAST - 1);
  text.back() = 'x';
  std::string paths[2] = {dir.write("old", "0" + text + "\n"), dir.write("new", "1" + text)};
  set_program_name("diff");
  EXPECT_EXIT(compare_after_shortening(paths), ::testing::ExitedWithCode(2),
              "^diff: new: file shrank or failed while it was compared\n$");
}

}  // namespace
