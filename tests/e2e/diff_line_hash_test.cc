// Inputs made to defeat a weak line hash: many distinct lines that a simple
// rotate-and-add hash maps to one value must still be classified in linear
// time under every white-space mode and -i. A hang detector, not a timing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// Line N of the family: a long common stretch, then 16 pairs chosen by the
// bits of N. "A\xC0" and "B@" (and, folded, "a\xC0" and "b@") add the same
// amount to h = rotl(h, 7) + c wherever they stand, so every line of the
// family takes one value of that hash, and each comparison of two of them
// has to read the common stretch.
std::string crafted_line(unsigned n) {
  std::string line;
  for (int k = 0; k < 100; k++) line += "A\xC0";
  for (int bit = 0; bit < 16; bit++) line += n >> bit & 1 ? "B@" : "A\xC0";
  return line + "\n";
}

struct hash_case {
  char const *name;
  std::vector<std::string> options;
};

TEST(DiffLineHash, LinesCraftedToCollideStayLinear) {
  unsigned const lines = 50000;
  std::string old_text, new_text, expected;
  for (unsigned i = 0; i < lines; i++) {
    std::string line = crafted_line(i);
    old_text += line;
    if (i % 100 == 50) {
      // Every hundredth line is replaced by one of the family that the old
      // side lacks.
      std::string other = crafted_line(lines + i / 100);
      new_text += other;
      std::string number = std::to_string(i + 1);
      expected += number + "c" + number + "\n< " + line + "---\n> " + other;
    } else {
      new_text += line;
    }
  }
  scratch_dir dir;
  std::string old_name = dir.write("old", old_text), new_name = dir.write("new", new_text);

  hash_case const cases[] = {
      {"exact", {}},
      {"ignore_case", {"-i"}},
      {"space_change", {"-b"}},
      {"all_space", {"-w"}},
      {"tab_expansion", {"-E"}},
      {"trailing_space", {"-Z"}},
      {"tab_expansion_and_trailing", {"-E", "-Z"}},
      {"all_space_ignore_case", {"-w", "-i"}},
  };
  for (hash_case const &c : cases) {
    SCOPED_TRACE(c.name);
    run_options o;
    o.args = c.options;
    o.args.push_back(old_name);
    o.args.push_back(new_name);
    o.env = {"LC_ALL=C"};
    // Linear classification takes well under a second here, even under the
    // sanitizers; the quadratic bucket walk took 18 s without them.
    o.timeout_seconds = 10;
    run_result r = run_program("diff", o);
    ASSERT_FALSE(r.timed_out) << "the classes took quadratic time";
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out == expected) << "output of " << r.out.size() << " bytes differs";
  }
}

}  // namespace
