// block_read and buffer_lcm.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>

#include "lib/block_read.h"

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
      {"overflow", SIZE_MAX - 1, SIZE_MAX - 2, SIZE_MAX, SIZE_MAX - 1},
  };
  for (auto const &c : cases) EXPECT_EQ(buffer_lcm(c.a, c.b, c.limit), c.want) << c.name;
}
