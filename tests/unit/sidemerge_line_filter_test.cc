// sidemerge's line filters on canned input: copying and skipping whole
// lines across block boundaries, lines far longer than a block, a missing
// final newline, inputs shorter than the count, and reading stream lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "src/sidemerge/line_filter.h"
#include "src/sidemerge/test_hooks.h"
#include "tests/support/files.h"

namespace {

// A line filter over CONTENTS, read from a real file.
class filter_fixture {
 public:
  explicit filter_fixture(std::string const &contents) {
    std::string path = dir_.write("in", contents);
    input_ = fopen(path.c_str(), "r");
    lf_init(&lf, input_);
  }
  ~filter_fixture() {
    lf_free(&lf);
    fclose(input_);
  }
  line_filter lf;

 private:
  scratch_dir dir_;
  FILE *input_;
};

// Runs STEPS on a filter over INPUT; each step copies (count > 0) or skips
// (count < 0) that many lines; returns what the copies wrote.
std::string run_steps(std::string const &input, std::vector<lin> const &steps) {
  filter_fixture f(input);
  char *data = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&data, &size);
  for (lin step : steps) {
    if (step > 0)
      lf_copy(&f.lf, step, out);
    else
      lf_skip(&f.lf, -step);
  }
  fclose(out);
  std::string result(data, size);
  free(data);
  return result;
}

std::string lines(int count, size_t width, char fill) {
  std::string s;
  for (int i = 0; i < count; i++) {
    s.append(width, static_cast<char>(fill + i % 26));
    s += '\n';
  }
  return s;
}

TEST(SidemergeLineFilter, CopyAndSkip) {
  std::string big_line(3 * LF_BLOCK + 17, 'x');
  // Lines straddling every block boundary: 9-byte lines do not divide 65536.
  std::string straddling = lines(20000, 8, 'a');
  struct row {
    char const *name;
    std::string input;
    std::vector<lin> steps;
    std::string want;
  } const cases[] = {
      {"empty_input", "", {3, -2}, ""},
      {"copy_all", "a\nb\nc\n", {3}, "a\nb\nc\n"},
      {"skip_then_copy", "a\nb\nc\n", {-1, 1, -1}, "b\n"},
      {"zero_lines", "a\nb\n", {0, -0, 1}, "a\n"},
      {"empty_lines", "\n\n\nx\n", {-2, 2}, "\nx\n"},
      {"short_input_copy", "a\nb\n", {5}, "a\nb\n"},
      {"short_input_skip", "a\nb\n", {-5, 1}, ""},
      {"no_final_newline", "a\nb", {2}, "a\nb"},
      {"no_final_newline_skipped", "a\nb", {-1, -1, 1}, ""},
      {"long_line_copied", big_line + "\nend\n", {1}, big_line + "\n"},
      {"long_line_skipped", "s\n" + big_line + "\nend\n", {1, -1, 1}, "s\nend\n"},
      {"long_last_line_unterminated", big_line, {1, 1}, big_line},
      {"across_blocks", straddling, {-7281, 2}, straddling.substr(7281 * 9, 18)},
      {"across_blocks_whole", straddling, {20000}, straddling},
      {"block_sized_line", std::string(LF_BLOCK - 1, 'b') + "\nc\n", {-1, 1}, "c\n"},
  };
  for (auto const &c : cases) EXPECT_EQ(run_steps(c.input, c.steps), c.want) << c.name;
}

// Lines of every length from none to a few hundred bytes, many to a 64-byte
// stretch or none, copied and skipped in steps of every size: what is copied
// is what a line-by-line model of the input says, whichever way the
// newlines are counted.
TEST(SidemergeLineFilter, MixedLengthsAgainstModel) {
  uint64_t state = 99;
  auto next = [&state](uint64_t bound) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 33) % bound;
  };
  std::vector<std::string> model;
  std::string input;
  for (int i = 0; i < 30000; i++) {
    size_t width = next(4) == 0 ? next(300) : next(3);
    std::string line(width, static_cast<char>('a' + i % 26));
    model.push_back(line + "\n");
    input += model.back();
  }
  std::vector<lin> steps;
  std::string want;
  size_t at = 0;
  while (at < model.size()) {
    lin count = static_cast<lin>(next(5) == 0 ? next(3000) : next(70));
    bool copy = next(2);
    steps.push_back(copy ? count : -count);
    for (lin k = 0; k < count && at < model.size(); k++, at++)
      if (copy) want += model[at];
  }
  // Both ways of counting newlines: the widest compares the processor has,
  // and the baseline ones.
  for (bool baseline : {false, true}) {
    baseline_newline_count = baseline;
    EXPECT_TRUE(run_steps(input, steps) == want) << (baseline ? "baseline" : "widest");
  }
  baseline_newline_count = false;
}

// Whether a copy ended inside a line: only a last line without a newline
// does, however many blocks it spans.
TEST(SidemergeLineFilter, CopyEndsInsideLine) {
  std::string big_line(2 * LF_BLOCK + 5, 'x');
  struct row {
    char const *name;
    std::string input;
    lin lines;
    bool want_complete;
  } const cases[] = {
      {"whole_lines", "a\nb\n", 2, true},
      {"nothing_left", "", 1, true},
      {"zero_lines", "a", 0, true},
      {"last_line_unterminated", "a\nb", 2, false},
      {"count_past_unterminated_end", "a\nb", 5, false},
      {"long_line_terminated", big_line + "\n", 1, true},
      {"long_line_unterminated", big_line, 1, false},
  };
  for (auto const &c : cases) {
    filter_fixture f(c.input);
    FILE *out = fopen("/dev/null", "w");
    EXPECT_EQ(lf_copy(&f.lf, c.lines, out), c.want_complete) << c.name;
    fclose(out);
  }
}

TEST(SidemergeLineFilter, Snarf) {
  std::string max_line(255, 'm');
  std::string over_line(256, 'o');
  struct row {
    char const *name;
    std::string input;
    std::vector<int> want_results;
    std::vector<std::string> want_lines;
  } const cases[] = {
      {"empty", "", {-1, -1}, {}},
      {"two_lines", "c1,2\n i\n", {1, 1, -1}, {"c1,2", " i"}},
      {"empty_line", "\nx\n", {1, 1, -1}, {"", "x"}},
      {"largest_line_fits", max_line + "\n", {1, -1}, {max_line}},
      {"overlong_line", over_line + "\n", {0}, {}},
      {"unterminated", "i1,1", {0}, {}},
      {"unterminated_after_line", "a\nb", {1, 0}, {"a"}},
  };
  for (auto const &c : cases) {
    filter_fixture f(c.input);
    char buffer[256];
    size_t next_line = 0;
    for (int want : c.want_results) {
      int got = lf_snarf(&f.lf, buffer, sizeof buffer);
      ASSERT_EQ(got, want) << c.name;
      if (got == 1) {
        EXPECT_EQ(buffer, c.want_lines.at(next_line++)) << c.name;
      }
    }
  }
}

// A stream line cut by a block boundary is put together again.
TEST(SidemergeLineFilter, SnarfAcrossBlocks) {
  std::string filler(LF_BLOCK - 3, 'f');
  filter_fixture f(filler + "\nc12,34\n");
  lf_skip(&f.lf, 1);
  char buffer[256];
  ASSERT_EQ(lf_snarf(&f.lf, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "c12,34");
  EXPECT_EQ(lf_snarf(&f.lf, buffer, sizeof buffer), -1);
}

}  // namespace
