// The record of options the comparing stages take: what a run's settings
// make of it, and pairs compared under several records in one process, one
// after another, as nothing of the comparison is kept in globals.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/diff/cli/settings.h"
#include "src/diff/compare_options.h"
#include "src/diff/formats/formats.h"
#include "src/diff/output/output.h"
#include "src/diff/pair/two_files.h"
#include "tests/unit/diff_pair_fixture.h"

namespace {

// Checks the compare_options made from a diff_settings, then compares one pair of texts under a
// row of different records. The first two tests stop at compare_options_from; the last goes
// through normal_output, which loads the pair, runs the engine and prints into memory. The printer
// writes to the global outfile, so normal_output must set it before printing. A record only points
// to its compiled pattern, which the test owns and frees after the last use.
TEST(DiffCompareOptions, BuiltFromTheSettings) {
  diff_settings s;
  s.output_style = STYLE_UNIFIED;
  s.context = 3;
  s.horizon_lines = 7;
  s.tabsize = 4;
  s.ignore_white_space = WS_CHANGE;
  s.ignore_case = true;
  s.ignore_blank_lines = true;
  s.strip_trailing_cr = true;
  s.text = true;
  s.minimal = true;
  s.speed_large_files = true;
  s.no_diff_means_no_output = true;
  compare_options o = compare_options_from(&s);
  EXPECT_FALSE(o.ed_like);
  EXPECT_EQ(o.context, 3);
  EXPECT_EQ(o.horizon_lines, 7);
  EXPECT_EQ(o.tabsize, 4u);
  EXPECT_EQ(o.white_space, WS_CHANGE);
  EXPECT_TRUE(o.ignore_case);
  EXPECT_TRUE(o.ignore_blank_lines);
  EXPECT_TRUE(o.strip_trailing_cr);
  EXPECT_TRUE(o.text);
  EXPECT_TRUE(o.minimal);
  EXPECT_TRUE(o.speed_large_files);
  EXPECT_TRUE(o.only_hunks_shown);
  EXPECT_FALSE(o.function_lines);
  EXPECT_EQ(o.ignore_regexp, nullptr);

  struct {
    output_style_value style;
    bool ed_like;
  } const styles[] = {
      {STYLE_NORMAL, false},    {STYLE_CONTEXT, false}, {STYLE_ED, true},
      {STYLE_FORWARD_ED, true}, {STYLE_RCS, false},     {STYLE_SIDE_BY_SIDE, false},
  };
  for (auto const &c : styles) {
    s.output_style = c.style;
    EXPECT_EQ(compare_options_from(&s).ed_like, c.ed_like) << c.style;
  }
}

TEST(DiffCompareOptions, PatternsOnlyOnceCompiled) {
  diff_settings s;
  char text[] = "^#";
  // A pattern that failed to compile was reported and dropped: its text is
  // kept, its buffer empty, and nothing is ignorable by it.
  s.ignore_regexp_list.pattern_text = text;
  // For the function pattern the text alone is enough to set function_lines, while ignore_regexp
  // waits for a compiled buffer.
  s.function_regexp_list.pattern_text = text;
  compare_options o = compare_options_from(&s);
  EXPECT_EQ(o.ignore_regexp, nullptr);
  EXPECT_TRUE(o.function_lines);
  // re_compile_pattern returns null on success and a message on failure; 2 is the length of the
  // pattern text.
  ASSERT_EQ(re_compile_pattern(text, 2, &s.ignore_regexp), nullptr);
  o = compare_options_from(&s);
  // The record points into the settings, so they must outlive it.
  EXPECT_EQ(o.ignore_regexp, &s.ignore_regexp);
  regfree(&s.ignore_regexp);
}

// The normal output of A against B under OPTIONS, through the line stage,
// the engine and the printer.
std::string normal_output(std::string const &a, std::string const &b,
                          compare_options const &options) {
  loaded_pair p(a, b, options);
  EXPECT_FALSE(p.binary);
  p.run_engine();
  char *buffer = nullptr;
  size_t size = 0;
  // The stream allocates the buffer itself and stores its address and size through these two
  // pointers.
  outfile = open_memstream(&buffer, &size);
  print_normal_script(p.sides, p.script, &p.options);
  // Buffer and size are sure to be current only after a flush or close, so the string is built
  // after this.
  fclose(outfile);
  outfile = nullptr;
  std::string result(buffer, size);
  free(buffer);
  return result;
}

TEST(DiffCompareOptions, EachPairUnderItsOwnRecord) {
  re_pattern_buffer comment = {};
  ASSERT_EQ(re_compile_pattern("^#", 2, &comment), nullptr);
  std::string const a = "one\nTwo  words\n\n# note\nlast\n";
  std::string const b = "one\ntwo words\n# other note\nlast\n";
  struct {
    char const *name;
    white_space_mode white_space;
    bool ignore_case, ignore_blank_lines, ignore_comments;
    char const *want;
  } const cases[] = {
      {"plain", WS_EXACT, false, false, false,
       "2,4c2,3\n< Two  words\n< \n< # note\n---\n> two words\n> # other note\n"},
      {"-i -b: the words are alike", WS_CHANGE, true, false, false,
       "3,4c3\n< \n< # note\n---\n> # other note\n"},
      {"-i -b -B -I: nothing left", WS_CHANGE, true, true, true, ""},
      {"-B -I alone keep the words", WS_EXACT, false, true, true,
       "2,4c2,3\n< Two  words\n< \n< # note\n---\n> two words\n> # other note\n"},
      {"-w -i, back to exact after", WS_ALL, true, false, false,
       "3,4c3\n< \n< # note\n---\n> # other note\n"},
      {"plain once more", WS_EXACT, false, false, false,
       "2,4c2,3\n< Two  words\n< \n< # note\n---\n> two words\n> # other note\n"},
  };
  for (auto const &c : cases) {
    // A new record for each row, so no option carries over; the last row repeats the first to show
    // it.
    compare_options options;
    options.white_space = c.white_space;
    options.ignore_case = c.ignore_case;
    options.ignore_blank_lines = c.ignore_blank_lines;
    options.ignore_regexp = c.ignore_comments ? &comment : nullptr;
    EXPECT_EQ(normal_output(a, b, options), c.want) << c.name;
  }
  regfree(&comment);
}

}  // namespace
