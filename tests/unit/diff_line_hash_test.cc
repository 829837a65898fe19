// The line hash and the byte test behind a hash match: the word-at-a-time
// routines against byte-at-a-time references at every newline position in a
// word, and the spread of lines that a rotate-and-add hash sends to one value.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "src/diff/lines/line_hash.h"

namespace {

// A buffer as the input stage leaves it: the data, then a zero word.
struct padded {
  std::string bytes;
  explicit padded(std::string const &data) : bytes(data + std::string(8, '\0')) {}
  char const *data() const { return bytes.data(); }
};

uint64_t byte_at_a_time(std::string const &line) {
  byte_hash b;
  for (unsigned char c : line) b.add(c);
  return b.finish();
}

class DiffLineHashKey : public ::testing::Test {
 protected:
  void SetUp() override { key_line_hash(); }
};

TEST_F(DiffLineHashKey, whole_words_agree_with_single_bytes) {
  std::mt19937_64 rng(7);
  for (size_t length = 0; length < 40; length++) {
    for (int round = 0; round < 20; round++) {
      std::string line;
      for (size_t k = 0; k < length; k++) line += static_cast<char>(rng() % 255 + 1);
      std::replace(line.begin(), line.end(), '\n', 'n');
      // The line may start anywhere in a word and be followed by more data.
      std::string lead(rng() % 8, 'x');
      padded buffer(lead + line + "\n" + "tail\n");
      char const *p = buffer.data() + lead.size();
      uint64_t h = hash_exact_line(p);
      ASSERT_EQ(p, buffer.data() + lead.size() + length + 1) << "length " << length;
      ASSERT_EQ(h, byte_at_a_time(line)) << "length " << length;
    }
  }
}

// Both halves of the product, against the product computed in 128 bits:
// factors whose high half is all ones, zero, one and carries across the
// halves.
TEST(DiffLineHash, fold_multiply_folds_both_halves_of_the_product) {
  std::vector<uint64_t> const factors = {0,
                                         1,
                                         2,
                                         0xffffffffULL,
                                         0x100000000ULL,
                                         0x8000000000000000ULL,
                                         0xfffffffffffffffeULL,
                                         0xffffffffffffffffULL,
                                         0x9e3779b97f4a7c15ULL};
  std::mt19937_64 rng(11);
  std::vector<uint64_t> all = factors;
  for (int k = 0; k < 200; k++) all.push_back(rng());
  for (uint64_t a : all) {
    for (uint64_t b : factors) {
      unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
      uint64_t expected = static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
      ASSERT_EQ(fold_multiply(a, b), expected) << a << " * " << b;
      ASSERT_EQ(fold_multiply(b, a), expected) << b << " * " << a;
    }
  }
}

TEST_F(DiffLineHashKey, zero_bytes_and_length_keep_lines_apart) {
  std::set<uint64_t> seen;
  std::vector<std::string> const lines = {"",
                                          std::string(1, '\0'),
                                          std::string(2, '\0'),
                                          std::string(8, '\0'),
                                          std::string(9, '\0'),
                                          "a",
                                          std::string("a\0", 2),
                                          "abcdefgh",
                                          std::string("abcdefgh\0", 9)};
  for (std::string const &line : lines) {
    padded buffer(line + "\n");
    char const *p = buffer.data();
    EXPECT_TRUE(seen.insert(hash_exact_line(p)).second) << "line of " << line.size() << " bytes";
  }
}

TEST_F(DiffLineHashKey, same_bytes_matches_a_byte_loop) {
  // Every pair of lines up to 20 bytes over a two-letter alphabet that
  // share a start, with the newline at every place in a word.
  std::vector<std::string> lines;
  for (size_t length = 0; length <= 20; length++) {
    std::string line(length, 'a');
    lines.push_back(line);
    if (length > 0) {
      line.back() = 'b';
      lines.push_back(line);
      line.back() = 'a';
      line.front() = 'b';
      lines.push_back(line);
    }
  }
  for (std::string const &a : lines) {
    for (std::string const &b : lines) {
      padded pa(a + "\n"), pb(b + "\n");
      ASSERT_EQ(same_bytes(pa.data(), pb.data()), a == b) << "\"" << a << "\" \"" << b << "\"";
    }
  }
}

// Lines the rotate-and-add hash sends to one value: pairs "A\xC0" and "B@"
// in every order, and one 8-letter unit repeated 8 times.
std::vector<std::string> colliding_family(size_t count) {
  std::vector<std::string> lines;
  for (size_t n = 0; n < count; n++) {
    std::string line;
    for (int bit = 0; bit < 12; bit++) line += n >> bit & 1 ? "B@" : "A\xC0";
    lines.push_back(line);
  }
  std::mt19937_64 rng(11);
  for (size_t n = 0; n < count; n++) {
    std::string unit;
    for (int k = 0; k < 8; k++) unit += static_cast<char>('a' + rng() % 26);
    std::string line;
    for (int k = 0; k < 8; k++) line += unit;
    lines.push_back(line);
  }
  return lines;
}

TEST_F(DiffLineHashKey, lines_that_collided_spread_over_the_buckets) {
  std::vector<std::string> lines = colliding_family(4096);
  std::set<std::string> distinct(lines.begin(), lines.end());
  // 512 buckets, chosen by the top bits; about 16 lines land in each.
  std::vector<int> load(512);
  std::set<uint64_t> values;
  for (std::string const &line : distinct) {
    padded buffer(line + "\n");
    char const *p = buffer.data();
    uint64_t h = hash_exact_line(p);
    values.insert(h);
    load[h >> (64 - 9)]++;
  }
  EXPECT_EQ(values.size(), distinct.size());
  EXPECT_LT(*std::max_element(load.begin(), load.end()), 48);
}

}  // namespace
