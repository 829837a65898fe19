// The block scan (first difference and newlines before it) against a
// byte-by-byte reference, the printable form of bytes, and a read error
// part-way through an input.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "src/bytecheck/bytecheck.h"
#include "tests/support/files.h"

namespace {

// Two blocks laid out as the comparison keeps them: whole words, with the
// sentinel planted after the data and room for the scan's look-ahead.
struct block_pair {
  std::vector<uint64_t> words0, words1;
  char *b0, *b1;

  block_pair(std::string const &d0, std::string const &d1) {
    size_t n = (std::max(d0.size(), d1.size()) + COMPARE_OVERREAD + 7) / 8;
    words0.assign(n, 0x5a5a5a5a5a5a5a5a);
    words1.assign(n, 0x5a5a5a5a5a5a5a5a);
    b0 = reinterpret_cast<char *>(words0.data());
    b1 = reinterpret_cast<char *>(words1.data());
    memcpy(b0, d0.data(), d0.size());
    memcpy(b1, d1.data(), d1.size());
    b0[d0.size()] = static_cast<char>(~b1[d0.size()]);
    b1[d1.size()] = static_cast<char>(~b0[d1.size()]);
  }
};

// The obvious loop: first offset where the bytes differ or one block ends,
// and the newlines before it.
void reference(std::string const &d0, std::string const &d1, size_t *offset, int64_t *lines) {
  size_t i = 0;
  *lines = 0;
  while (i < d0.size() && i < d1.size() && d0[i] == d1[i]) *lines += d0[i++] == '\n';
  *offset = i;
}

std::string random_text(std::mt19937 &rng, size_t n, int newline_percent) {
  std::string s(n, '\0');
  for (auto &c : s)
    c = static_cast<int>(rng() % 100) < newline_percent ? '\n' : static_cast<char>(rng());
  return s;
}

void check(std::string const &name, std::string const &d0, std::string const &d1) {
  size_t want_offset;
  int64_t want_lines;
  reference(d0, d1, &want_offset, &want_lines);
  block_pair p(d0, d1);
  EXPECT_EQ(block_compare(p.b0, p.b1), want_offset) << name;
  EXPECT_EQ(block_compare_words(p.b0, p.b1), want_offset) << name << ", words";
  int64_t lines = 10;
  EXPECT_EQ(block_compare_and_count(p.b0, p.b1, &lines), want_offset) << name;
  EXPECT_EQ(lines, 10 + want_lines) << name;
  lines = 10;
  EXPECT_EQ(block_compare_and_count_words(p.b0, p.b1, &lines), want_offset) << name << ", words";
  EXPECT_EQ(lines, 10 + want_lines) << name << ", words";
}

// The vector widths this machine runs: 16 bytes always, 32 where it has them.
std::vector<bool> vector_widths() {
  static bool const wide = block_compare_wide;
  return wide ? std::vector<bool>{false, true} : std::vector<bool>{false};
}

// Runs BODY once per vector width, restoring the start-up choice afterwards.
template <class F>
void for_each_width(F body) {
  bool const saved = block_compare_wide;
  for (bool wide : vector_widths()) {
    block_compare_wide = wide;
    SCOPED_TRACE(wide ? "32-byte vectors" : "16-byte vectors");
    body();
  }
  block_compare_wide = saved;
}

TEST(BytecheckBlockCompare, AgainstReferenceAroundWordAndBlockBoundaries) {
  for_each_width([] {
    std::mt19937 rng(42);
    size_t const sizes[] = {0,    1,    7,    8,    9,    15,   16,   17,       31,   32,
                            33,   47,   48,   63,   64,   65,   127,  128,      129,  255,
                            256,  257,  2015, 2016, 2017, 2039, 2040, 2041,     4063, 4064,
                            4065, 4095, 4096, 4097, 8191, 8192, 8193, 65536 + 3};
    for (size_t n : sizes) {
      for (int density : {0, 3, 50, 100}) {
        std::string a = random_text(rng, n, density);
        std::string tag = "size " + std::to_string(n) + " density " + std::to_string(density);
        check(tag + " equal", a, a);
        if (n > 0) {
          check(tag + " shorter second", a, a.substr(0, n - 1));
          check(tag + " shorter first", a.substr(0, n / 2), a);
        }
        for (size_t at :
             {size_t{0}, size_t{1}, n / 2, n - 1, n - 8, n - 9, n - 31, n - 33, size_t{7},
              size_t{8}, size_t{15}, size_t{16}, size_t{31}, size_t{32}, size_t{63}, size_t{64}}) {
          if (at >= n) continue;
          std::string b = a;
          b[at] = static_cast<char>(b[at] ^ (1 << (rng() % 8)));
          check(tag + " differ at " + std::to_string(at), a, b);
          // A difference at a newline: the line it ends is reported.
          std::string c = a, d = a;
          c[at] = '\n';
          d[at] = 'x';
          check(tag + " newline differs at " + std::to_string(at), c, d);
        }
      }
    }
  });
}

TEST(BytecheckBlockCompare, LongRunsOfNewlinesKeepCounting) {
  for_each_width([] {
    // Enough equal newline words to fill the per-lane counters many times.
    std::string a(300000, '\n');
    check("all newlines", a, a);
    std::string b = a;
    b[299999] = 'x';
    check("all newlines, last differs", a, b);
  });
}

TEST(BytecheckBlockCompare, UnalignedStart) {
  std::string a = "0123456789abcdefghijklmnopqrstuvwxyz\n0123456789";
  std::string b = a;
  b[40] = '!';
  block_pair p(a, b);
  for (size_t start = 0; start < 40; start++) {
    EXPECT_EQ(block_compare(p.b0 + start, p.b1 + start), 40 - start) << start;
    EXPECT_EQ(block_compare_words(p.b0 + start, p.b1 + start), 40 - start) << start;
  }
}

// The vector scans against the word scans and the reference at every start
// alignment 0..64 of both blocks and lengths around the scans' strides (8,
// 32, 64 bytes) and their counter refills (255 words, 127 double vectors).
// Past the sentinel the buffers hold equal stale bytes, as after a longer
// earlier block or a limit, so a scan that missed the sentinel would run on.
TEST(BytecheckBlockCompare, VectorScanEqualsWordScanAtEveryAlignment) {
  for_each_width([] {
    std::mt19937 rng(2024);
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 130; n++) lengths.push_back(n);
    for (size_t edge : {size_t{2040}, size_t{4064}, size_t{4096}, size_t{8128}})
      for (size_t n = edge - 9; n <= edge + 9; n++) lengths.push_back(n);
    size_t const room = 8200 + 64 + COMPARE_OVERREAD + 8;
    std::vector<uint64_t> w0(room / 8 + 1), w1(room / 8 + 1);
    char *base0 = reinterpret_cast<char *>(w0.data());
    char *base1 = reinterpret_cast<char *>(w1.data());
    std::string const stale = random_text(rng, room, 50);
    memcpy(base0, stale.data(), room);
    memcpy(base1, stale.data(), room);
    int failures = 0;
    for (size_t start = 0; start <= 64 && failures < 20; start++) {
      for (size_t n : lengths) {
        // Difference positions: none, the edges of the data, and random ones.
        std::vector<size_t> at = {n};
        for (size_t k : {size_t{0}, size_t{1}, n / 2, n - 1, n - 2, n - 8, n - 32, n - 33})
          if (k < n) at.push_back(k);
        if (n > 0) at.push_back(rng() % n);
        int density = static_cast<int>(rng() % 3) * 50;  // 0, 50 or 100 percent
        std::string const a = random_text(rng, n, density);
        for (size_t d : at) {
          std::string b = a;
          if (d < n) b[d] = static_cast<char>(b[d] ^ (1 << (rng() % 8)));
          char *b0 = base0 + start, *b1 = base1 + start;
          memcpy(b0, a.data(), n);
          memcpy(b1, b.data(), n);
          b0[n] = static_cast<char>(~b1[n]);
          size_t want = d < n ? d : n;
          int64_t want_lines = 0;
          for (size_t i = 0; i < want; i++) want_lines += a[i] == '\n';
          int64_t vector_lines = 3, word_lines = 3;
          size_t vector = block_compare(b0, b1);
          size_t words = block_compare_words(b0, b1);
          size_t vector_counted = block_compare_and_count(b0, b1, &vector_lines);
          size_t words_counted = block_compare_and_count_words(b0, b1, &word_lines);
          bool ok = vector == want && words == want && vector_counted == want &&
                    words_counted == want && vector_lines == 3 + want_lines &&
                    word_lines == 3 + want_lines;
          // Back to the equal stale bytes for the next case.
          memcpy(b0, stale.data() + start, n + 1);
          memcpy(b1, stale.data() + start, n + 1);
          if (!ok) failures++;
          EXPECT_TRUE(ok) << "start " << start << " length " << n << " differ at " << d << ": want "
                          << want << " with " << want_lines << " newlines; vector " << vector
                          << ", words " << words << ", counting " << vector_counted << " ("
                          << vector_lines - 3 << "), words counting " << words_counted << " ("
                          << word_lines - 3 << ")";
        }
      }
    }
  });
}

TEST(BytecheckSprintc, CLocale) {
  struct {
    int byte;
    char const *want;
  } const cases[] = {
      {'A', "A"},   {' ', " "},   {'~', "~"},   {9, "^I"},     {10, "^J"},
      {0, "^@"},    {31, "^_"},   {127, "^?"},  {128, "M-^@"}, {137, "M-^I"},
      {160, "M- "}, {200, "M-H"}, {254, "M-~"}, {255, "M-^?"},
  };
  for (auto const &c : cases) {
    char buf[5];
    memset(buf, 'z', sizeof buf);
    sprintc(buf, static_cast<unsigned char>(c.byte));
    EXPECT_STREQ(buf, c.want) << c.byte;
  }
}

// An input that reads well for a while and then fails: this process's own
// memory, skipped up to a mapping whose end is followed by a hole.
TEST(BytecheckDeathTest, ReadErrorPartWayThrough) {
  GTEST_FLAG_SET(death_test_style, "fast");
  size_t const page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t const length = 1 << 20;
  char *region = static_cast<char *>(
      mmap(nullptr, length + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(region, MAP_FAILED);
  ASSERT_EQ(munmap(region + length, page), 0);
  memset(region, 'q', length);
  scratch_dir dir;
  std::string same = dir.write("same", std::string(length + page, 'q'));
  EXPECT_EXIT(
      {
        settings = {};
        settings.file[0] = "/proc/self/mem";
        settings.file[1] = same.c_str();
        settings.ignore_initial[0] = reinterpret_cast<uintptr_t>(region);
        bytecheck_inputs inputs;
        open_inputs(&inputs);
        exit(bytecheck(&inputs) + 10);
      },
      testing::ExitedWithCode(2), "/proc/self/mem: Input/output error\n");
  munmap(region, length);
}

// A descriptor that cannot be read at all while skipping by reading.
TEST(BytecheckDeathTest, ReadErrorWhileSkipping) {
  GTEST_FLAG_SET(death_test_style, "fast");
  scratch_dir dir;
  std::string other = dir.write("other", "abc");
  EXPECT_EXIT(
      {
        int fds[2];
        if (pipe(fds) != 0) exit(99);
        // The pipe's write end: the seek fails and so does every read.
        dup2(fds[1], 0);
        settings = {};
        settings.file[0] = "-";
        settings.file[1] = other.c_str();
        settings.ignore_initial[0] = 5;
        bytecheck_inputs inputs;
        open_inputs(&inputs);
        exit(bytecheck(&inputs) + 10);
      },
      testing::ExitedWithCode(2), "-: Bad file descriptor\n");
}

}  // namespace
