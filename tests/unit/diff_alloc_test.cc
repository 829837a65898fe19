// The block one stage of a pair keeps for the next: handed out only when it
// is large enough, zeroed when asked, the larger of two kept.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "src/diff/alloc.h"

namespace {

void *filled(size_t size) {
  void *block = malloc(size);
  memset(block, 0x5a, size);
  return block;
}

bool all_zero(void const *block, size_t size) {
  unsigned char const *p = static_cast<unsigned char const *>(block);
  for (size_t k = 0; k < size; k++)
    if (p[k]) return false;
  return true;
}

TEST(DiffKeptBlock, HandedOutWhenLargeEnoughAndZeroedWhenAsked) {
  size_t const big = 1 << 20;
  void *kept = filled(big);
  keep_block(kept);
  // Too small: a new block, and the kept one stays.
  void *fresh = reuse_zeroed_block(2 * big);
  EXPECT_NE(fresh, kept);
  EXPECT_TRUE(all_zero(fresh, 2 * big));
  free(fresh);
  void *again = reuse_zeroed_block(big / 2);
  EXPECT_EQ(again, kept);
  EXPECT_TRUE(all_zero(again, big / 2)) << "the old contents are cleared";
  // Taken: the next asks get new blocks.
  void *other = reuse_block(16);
  EXPECT_NE(other, kept);
  free(other);
  free(again);
}

TEST(DiffKeptBlock, TheLargerOfTwoIsKept) {
  void *small = filled(4096), *large = filled(1 << 20);
  keep_block(large);
  keep_block(small);  // freed: the kept block is larger
  EXPECT_EQ(reuse_block(8192), large);
  keep_block(large);
  void *larger = filled(2 << 20);
  keep_block(larger);  // the smaller one is freed
  EXPECT_EQ(reuse_block(1 << 20), larger);
  free(larger);
  free_kept_block();  // nothing kept: nothing to free
}

}  // namespace
