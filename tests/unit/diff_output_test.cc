// The line-oriented printers and the output helpers on hand-built line
// tables and scripts, independent of the engine: ranges with a stripped
// prefix, the four formats, line shaping, hunk analysis and name quoting.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/formats/formats.h"
#include "src/diff/output/hunks.h"
#include "src/diff/output/output.h"

namespace {

// One side: the text after a stripped prefix of PREFIX_LINES lines. The
// last line's end is the end of TEXT, so a text without a final newline
// looks as it does in the styles other than ed.
struct side_text {
  std::string text;
  std::vector<char const *> starts;
  side_text(std::string t, lin prefix_lines, input_file *f) : text(std::move(t)) {
    char const *p = text.data(), *end = p + text.size();
    while (p < end) {
      starts.push_back(p);
      char const *nl = static_cast<char const *>(memchr(p, '\n', end - p));
      p = nl ? nl + 1 : end;
    }
    starts.push_back(end);
    *f = input_file{};
    f->line_starts = starts.data();
    f->prefix_lines = prefix_lines;
    f->valid_lines = static_cast<lin>(starts.size()) - 1;
  }
};

struct fixture {
  input_file sides[2] = {};
  side_text s0, s1;
  std::vector<change_record> changes;
  fixture(std::string t0, std::string t1, std::vector<change_record> c, lin prefix = 0)
      : s0(std::move(t0), prefix, &sides[0]), s1(std::move(t1), prefix, &sides[1]), changes(c) {
    for (size_t i = 0; i < changes.size(); i++)
      changes[i].link = i + 1 < changes.size() ? &changes[i + 1] : nullptr;
  }
  change_record *script() { return changes.empty() ? nullptr : &changes[0]; }
};

// Runs PRINT with outfile on a memory stream and returns what it wrote.
template <typename F>
std::string capture(F print) {
  char *buffer = nullptr;
  size_t size = 0;
  outfile = open_memstream(&buffer, &size);
  print();
  fclose(outfile);
  outfile = nullptr;
  std::string result(buffer, size);
  free(buffer);
  return result;
}

// The options of a plain `diff a b` run.
compare_options const plain;

change_record change(lin line0, lin line1, lin deleted, lin inserted) {
  return change_record{nullptr, inserted, deleted, line0, line1, false};
}

TEST(DiffPrinters, WorkedExampleInEveryFormat) {
  fixture f("a\nb\nc\nd\ne\n", "a\nx\nc\nd\ne\nf\n", {change(1, 1, 1, 1), change(5, 5, 0, 1)});
  EXPECT_EQ(capture([&] { print_normal_script(f.sides, f.script(), &plain); }),
            "2c2\n< b\n---\n> x\n5a6\n> f\n");
  EXPECT_EQ(capture([&] { print_forward_ed_script(f.sides, f.script(), &plain); }),
            "c2\nx\n.\na5\nf\n.\n");
  EXPECT_EQ(capture([&] { print_rcs_script(f.sides, f.script(), &plain); }),
            "d2 1\na2 1\nx\na5 1\nf\n");
  fixture r("a\nb\nc\nd\ne\n", "a\nx\nc\nd\ne\nf\n", {change(5, 5, 0, 1), change(1, 1, 1, 1)});
  EXPECT_EQ(capture([&] { print_ed_script(r.sides, r.script(), &plain); }), "5a\nf\n.\n2c\nx\n.\n");
}

TEST(DiffPrinters, NumbersCountTheStrippedPrefix) {
  // 100 common lines were stripped; index 0 is line 101.
  fixture f("b\nc\n", "c\nd\n", {change(0, 0, 1, 0), change(2, 1, 0, 1)}, 100);
  EXPECT_EQ(capture([&] { print_normal_script(f.sides, f.script(), &plain); }),
            "101d100\n< b\n102a102\n> d\n");
  EXPECT_EQ(capture([&] { print_forward_ed_script(f.sides, f.script(), &plain); }),
            "d101\na102\nd\n.\n");
  EXPECT_EQ(capture([&] { print_rcs_script(f.sides, f.script(), &plain); }), "d101 1\na102 1\nd\n");
}

TEST(DiffPrinters, NumberRanges) {
  fixture f("1\n2\n3\n4\n5\n", "", {});
  struct {
    char const *name;
    lin a, b;
    char const *want;
  } const cases[] = {
      {"two lines", 3, 4, "4,5"},
      {"one line", 2, 2, "3"},
      {"empty range at the top", 0, -1, "0"},
      {"empty range after line 3", 3, 2, "3"},
  };
  for (auto const &c : cases)
    EXPECT_EQ(capture([&] { print_number_range(',', &f.sides[0], c.a, c.b); }), c.want) << c.name;
}

TEST(DiffPrinters, HunkKinds) {
  fixture f("a\n\nb\n", "a\nc\n\n", {});
  struct {
    char const *name;
    change_record c;
    bool blank;
    int want;
  } const cases[] = {
      {"delete", change(0, 0, 1, 0), false, HUNK_DELETES},
      {"insert", change(0, 0, 0, 1), false, HUNK_INSERTS},
      {"change", change(0, 0, 1, 1), false, HUNK_DELETES | HUNK_INSERTS},
      {"blank deletion ignored", change(1, 1, 1, 0), true, 0},
      {"blank insertion ignored", change(2, 2, 0, 1), true, 0},
      {"blank and real line", change(1, 1, 2, 0), true, HUNK_DELETES},
  };
  for (auto c : cases) {
    compare_options options;
    options.ignore_blank_lines = c.blank;
    lin first0, last0, first1, last1;
    EXPECT_EQ(analyze_hunk(f.sides, &c.c, &options, &first0, &last0, &first1, &last1), c.want)
        << c.name;
    EXPECT_EQ(first0, c.c.line0) << c.name;
    EXPECT_EQ(last0, c.c.line0 + c.c.deleted - 1) << c.name;
    EXPECT_EQ(last1, c.c.line1 + c.c.inserted - 1) << c.name;
  }
}

// The regex search takes an int length. A line longer than that cannot be
// searched whole, so it never counts as matching: searching a truncated
// length would hide a real change behind a match in the line's first bytes.
TEST(DiffPrinters, LineTooLongForTheRegexIsNotIgnorable) {
  size_t const length = (size_t{1} << 32) + 6;
  // Untouched pages of an anonymous mapping cost nothing.
  char *text = static_cast<char *>(mmap(nullptr, length, PROT_READ | PROT_WRITE,
                                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  ASSERT_NE(text, MAP_FAILED);
  memcpy(text, "#abcd", 5);
  text[length - 1] = '\n';
  char const *starts[2] = {text, text + length};
  input_file sides[2] = {};
  sides[0].line_starts = starts;
  sides[0].valid_lines = 1;
  sides[1] = sides[0];
  re_pattern_buffer pattern = {};
  ASSERT_EQ(re_compile_pattern("^#", 2, &pattern), nullptr);
  compare_options options;
  options.ignore_regexp = &pattern;
  change_record c = change(0, 0, 1, 0);
  lin first0, last0, first1, last1;
  EXPECT_EQ(analyze_hunk(sides, &c, &options, &first0, &last0, &first1, &last1), HUNK_DELETES);
  regfree(&pattern);
  munmap(text, length);
}

TEST(DiffPrinters, LineShaping) {
  struct {
    char const *name;
    std::string line;
    bool expand, tab, blank_empty;
    char const *flag;
    std::string want;
  } const cases[] = {
      {"plain", "ab\tc\n", false, false, false, "<", "< ab\tc\n"},
      {"initial tab", "a\n", false, true, false, "<", "<\ta\n"},
      {"expanded", "ab\tc\n", true, false, false, "<", "< ab      c\n"},
      {"leading backspace dropped", "\bq\n", true, false, false, "<", "< q\n"},
      {"cr repeats the flag", "a\rb\n", true, false, false, ">", "> a\r> b\n"},
      {"cr before newline", "a\r\n", true, false, false, ">", "> a\r\n"},
      {"blank empty", "\n", false, false, true, "<", "<\n"},
      {"blank empty, space flag", "\n", false, false, true, " ", "\n"},
      {"missing newline marker", "x", false, false, false, "<",
       "< x\n\\ No newline at end of file\n"},
      {"empty flag, no marker", "x", false, false, false, "", "x"},
  };
  for (auto const &c : cases) {
    settings.expand_tabs = c.expand;
    settings.initial_tab = c.tab;
    settings.suppress_blank_empty = c.blank_empty;
    settings.tabsize = 8;
    char const *line[2] = {c.line.data(), c.line.data() + c.line.size()};
    EXPECT_EQ(capture([&] { print_1_line(c.flag, line); }), c.want) << c.name;
  }
  settings = {};
}

TEST(DiffPrinters, NameQuoting) {
  struct {
    char const *name;
    char const *in;
    char const *want;
  } const cases[] = {
      {"plain", "a/b", "a/b"},
      {"space", "a b", "\"a b\""},
      {"tab", "a\tb", "\"a\\tb\""},
      {"high byte", "\xe9", "\"\\351\""},
      {"control byte", "a\001", "\"a\\001\""},
      {"quote", "a\"b", "\"a\\\"b\""},
      {"backslash", "a\\b", "\"a\\\\b\""},
      {"delete byte unchanged", "a\177", "a\177"},
  };
  for (auto const &c : cases) {
    char const *q = c_escape(c.in);
    EXPECT_STREQ(q, c.want) << c.name;
    if (strcmp(c.in, c.want) == 0) {
      EXPECT_EQ(q, c.in) << c.name << ": copied needlessly";
    }
    if (q != c.in) free(const_cast<char *>(q));
  }
}

}  // namespace
