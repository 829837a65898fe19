// The x-allocators: results, the growth rule of x2nrealloc, and every path
// that ends the program with "memory exhausted" and exit_failure.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "lib/error.h"
#include "lib/progname.h"
#include "lib/xalloc.h"
#include "tests/support/run.h"

namespace {

// Every death test here matches the program name or the exit status, so both are set before each
// one. The threadsafe child runs SetUp again and gets the same values.
class XallocDeath : public ::testing::Test {
 protected:
  void SetUp() override {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    set_program_name("xalloc_test");
    exit_failure = EXIT_TROUBLE;
  }
};

// With a 64-bit size_t this is 2^63. Twice that wraps to 0, so a product computed without an
// overflow check would ask for no memory at all and seem to succeed. Being volatile, it is read at
// run time and the compiler cannot treat it as a constant.
size_t volatile huge = SIZE_MAX / 2 + 1;

TEST_F(XallocDeath, SizeOverflowEndsTheProgram) {
  EXPECT_EXIT(xnmalloc(huge, 2), ::testing::ExitedWithCode(2), "^xalloc_test: memory exhausted\n$");
  EXPECT_EXIT(xcalloc(huge, 3), ::testing::ExitedWithCode(2), "memory exhausted");
  EXPECT_EXIT(xnrealloc(nullptr, 3, huge), ::testing::ExitedWithCode(2), "memory exhausted");
  void *block = xmalloc(16);
  EXPECT_EXIT(xnrealloc(block, huge, 16), ::testing::ExitedWithCode(2), "memory exhausted");
  free(block);
}

TEST_F(XallocDeath, GrowthPastTwoThirdsEndsTheProgram) {
  struct {
    char const *name;
    size_t size;
  } const cases[] = {{"bytes", 1}, {"words", 8}, {"odd records", 24}};
  for (auto const &c : cases) {
    // Dividing before multiplying keeps the sum below from overflowing. With a limit of 10 it
    // gives 3 * 2 + (1 * 2 + 2) / 3 = 7, and indeed 3 * 7 >= 20 while 3 * 6 is not.
    size_t limit = SIZE_MAX / c.size;
    // The smallest count with 3 * count >= 2 * limit.
    size_t count = limit / 3 * 2 + (limit % 3 * 2 + 2) / 3;
    // The block really holds one record; it is the count passed with it that claims to be near the
    // limit.
    void *block = xmalloc(c.size);
    EXPECT_EXIT(x2nrealloc(block, &count, c.size), ::testing::ExitedWithCode(2), "memory exhausted")
        << c.name;
    free(block);
  }
}

TEST_F(XallocDeath, FailedAllocationEndsTheProgram) {
  if (LW_SANITIZED) GTEST_SKIP() << "sanitizer allocators abort on impossible sizes";
  EXPECT_EXIT(xmalloc(huge), ::testing::ExitedWithCode(2), "^xalloc_test: memory exhausted\n$");
  EXPECT_EXIT(xzalloc(huge), ::testing::ExitedWithCode(2), "memory exhausted");
  void *block = xmalloc(16);
  EXPECT_EXIT(xrealloc(block, huge), ::testing::ExitedWithCode(2), "memory exhausted");
  free(block);
  // The handler is installed only in the child. Without it, new would throw instead of ending the
  // program this way. The volatile pointer and the write through it keep the allocation from being
  // optimised away.
  EXPECT_EXIT(
      {
        install_new_handler();
        char *volatile p = new char[huge];
        p[0] = 0;
      },
      ::testing::ExitedWithCode(2), "^xalloc_test: memory exhausted\n$");
}

// A null block with count 0 starts at 128 bytes' worth of records, but at least one: 128 / 24
// gives 5, and 128 / 200 gives 0, raised to 1. An existing block grows by half its count, rounded
// up, so 101 becomes 101 + 51 = 152 and even 1 moves on to 2.
TEST(X2nrealloc, Growth) {
  struct {
    char const *name;
    bool null_block;
    size_t count, size, want;
  } const cases[] = {
      {"fresh bytes", true, 0, 1, 128},
      {"fresh words", true, 0, 8, 16},
      {"fresh odd records", true, 0, 24, 5},
      {"fresh large records", true, 0, 200, 1},
      {"fresh with a count keeps it", true, 40, 8, 40},
      {"one grows to two", false, 1, 8, 2},
      {"two grows to three", false, 2, 8, 3},
      {"three grows to five", false, 3, 1, 5},
      {"by half, rounded up", false, 128, 1, 192},
      {"odd count", false, 101, 4, 152},
  };
  for (auto const &c : cases) {
    size_t count = c.count;
    void *block = c.null_block ? nullptr : xnmalloc(c.count, c.size);
    block = x2nrealloc(block, &count, c.size);
    EXPECT_EQ(count, c.want) << c.name;
    ASSERT_NE(block, nullptr) << c.name;
    memset(block, 0, count * c.size);  // the whole new size is usable
    free(block);
  }
  // x2realloc counts in bytes and follows the same rule: 0 to 128, then 128 + 64 = 192.
  size_t bytes = 0;
  void *block = x2realloc(nullptr, &bytes);
  EXPECT_EQ(bytes, 128u);
  block = x2realloc(block, &bytes);
  EXPECT_EQ(bytes, 192u);
  free(block);
}

TEST(Xalloc, Results) {
  char *z = static_cast<char *>(xzalloc(64));
  for (int i = 0; i < 64; i++) EXPECT_EQ(z[i], 0);
  int *c = static_cast<int *>(xcalloc(10, sizeof(int)));
  for (int i = 0; i < 10; i++) EXPECT_EQ(c[i], 0);
  EXPECT_EQ(xrealloc(z, 0), nullptr);  // frees the block
  // The null in the middle shows that the copy goes by size and does not stop as a string copy
  // would; sizeof data is 6, with the final null.
  char const data[] = "ab\0cd";
  char *copy = static_cast<char *>(xmemdup(data, sizeof data));
  EXPECT_EQ(memcmp(copy, data, sizeof data), 0);
  char *text = xstrdup("hello");
  EXPECT_STREQ(text, "hello");
  // z is not in this list because the xrealloc to size 0 has already released it.
  free(c);
  free(copy);
  free(text);
}

}  // namespace
