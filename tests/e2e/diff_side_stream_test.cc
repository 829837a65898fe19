// The merge-assist stream checked against the files it describes, on
// generated pairs under many comparison options: its blocks consume both
// files exactly, unchanged runs hold equal lines, changed blocks are the
// hunks of the normal format, and each block line brings max(A, B) rows
// whose gutter mark sits in its column on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/gen_pairs.h"
#include "tests/support/lines.h"
#include "tests/support/run.h"

namespace {

bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// How the comparison options of one run see lines.
struct comparison {
  bool ignore_case = false;
  bool all_space = false;     // -w
  bool space_change = false;  // -b
  bool strip_cr = false;      // --strip-trailing-cr
  bool blank_lines = false;   // -B
  std::string ignore_prefix;  // -I ^PREFIX
};

// A line as the options compare it. Without -w or -b the missing newline
// of a last line is part of what is compared.
std::string comparison_key(comparison const &how, std::string line) {
  bool complete = !line.empty() && line.back() == '\n';
  if (complete) line.pop_back();
  if (how.strip_cr && !line.empty() && line.back() == '\r') line.pop_back();
  std::string key;
  for (size_t i = 0; i < line.size(); i++) {
    char c = line[i];
    if (how.all_space && is_blank_char(c)) continue;
    if (how.space_change && is_blank_char(c)) {
      while (i + 1 < line.size() && is_blank_char(line[i + 1])) i++;
      if (i + 1 < line.size()) key += ' ';
      continue;
    }
    key += how.ignore_case ? static_cast<char>(tolower(static_cast<unsigned char>(c))) : c;
  }
  if (!complete && !how.all_space && !how.space_change) key += '\n';
  return key;
}

bool ignorable(comparison const &how, std::string const &line) {
  std::string text = line;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (how.blank_lines) {
    bool skip = how.all_space || how.space_change;
    if (text.empty() || (skip && std::all_of(text.begin(), text.end(), is_blank_char))) return true;
  }
  return !how.ignore_prefix.empty() &&
         text.compare(0, how.ignore_prefix.size(), how.ignore_prefix) == 0;
}

// The screen a row draws at the default width: tabs to multiples of 8,
// a carriage return back to column 0, a backspace one column back.
std::string render(std::string const &row) {
  std::string screen;
  size_t column = 0;
  for (char c : row) {
    if (c == '\n') break;
    if (c == '\t') {
      column = (column / 8 + 1) * 8;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\b') {
      if (column) column--;
    } else {
      if (screen.size() <= column) screen.resize(column + 1, ' ');
      screen[column++] = c;
    }
  }
  return screen;
}

char screen_at(std::string const &screen, size_t column) {
  return column < screen.size() ? screen[column] : ' ';
}

struct option_set {
  char const *name;
  std::vector<std::string> args;  // given to both the stream and the normal run
  comparison how;
  bool left_column = false;
  bool suppress = false;
};

std::vector<option_set> option_sets() {
  comparison exact, nocase, all_space, space_change, blank, blank_w, prefix_b, cr;
  nocase.ignore_case = true;
  all_space.all_space = true;
  space_change.space_change = true;
  blank.blank_lines = true;
  blank_w.blank_lines = blank_w.all_space = true;
  prefix_b.ignore_prefix = "b";
  cr.strip_cr = true;
  return {
      {"exact", {}, exact},
      {"-i", {"-i"}, nocase},
      {"-w", {"-w"}, all_space},
      {"-b", {"-b"}, space_change},
      {"-B", {"-B"}, blank},
      {"-B -w", {"-B", "-w"}, blank_w},
      {"-I ^b", {"-I", "^b"}, prefix_b},
      {"--strip-trailing-cr", {"--strip-trailing-cr"}, cr},
      {"--left-column", {}, exact, true},
      {"--left-column -B", {"-B"}, blank, true},
      {"--left-column -B -w", {"-B", "-w"}, blank_w, true},
      {"--suppress-common-lines", {}, exact, false, true},
      {"--suppress-common-lines -B", {"-B"}, blank, false, true},
  };
}

// Walks STREAM, checking it against the files and the normal format's hunks;
// the rows the plain style prints for it go to *ROW_TEXT.
void check_stream(std::string const &stream, std::string const &file0, std::string const &file1,
                  std::vector<normal_hunk> const &expected, option_set const &set,
                  std::string *row_text) {
  std::vector<std::string> lines0 = split_lines(file0), lines1 = split_lines(file1);
  std::vector<std::string> rows = split_lines(stream);
  std::vector<normal_hunk> seen;
  size_t at = 0;
  long used0 = 0, used1 = 0;
  while (at < rows.size()) {
    std::string const &block = rows[at++];
    ASSERT_TRUE(block.size() >= 5 && block.back() == '\n') << "block line " << at << ": " << block;
    char letter = block[0];
    ASSERT_TRUE(letter == 'i' || letter == 'c') << "block line " << at << ": " << block;
    size_t comma = block.find(',');
    ASSERT_NE(comma, std::string::npos) << block;
    long a = std::stol(block.substr(1, comma - 1)), b = std::stol(block.substr(comma + 1));
    ASSERT_EQ(std::to_string(a) + "," + std::to_string(b) + "\n", block.substr(1)) << block;
    ASSERT_LE(used0 + a, static_cast<long>(lines0.size())) << block;
    ASSERT_LE(used1 + b, static_cast<long>(lines1.size())) << block;
    long m = std::max(a, b);
    ASSERT_LE(at + m, rows.size()) << "rows missing after " << block;

    if (letter == 'i') {
      EXPECT_FALSE(set.suppress) << "unchanged run shown: " << block;
      // The lines that are not ignorable pair up equal.
      std::vector<std::string> keys0, keys1;
      for (long k = 0; k < a; k++)
        if (!ignorable(set.how, lines0[used0 + k]))
          keys0.push_back(comparison_key(set.how, lines0[used0 + k]));
      for (long k = 0; k < b; k++)
        if (!ignorable(set.how, lines1[used1 + k]))
          keys1.push_back(comparison_key(set.how, lines1[used1 + k]));
      EXPECT_EQ(keys0, keys1) << "unchanged run at lines " << used0 + 1 << ", " << used1 + 1;
      if (!set.how.blank_lines && set.how.ignore_prefix.empty()) {
        EXPECT_EQ(a, b) << block;
      }
    } else {
      seen.push_back({used0, a, used1, b});
    }

    // The gutter mark of each row is at column 62 of the screen.
    for (long k = 0; k < m; k++) {
      std::string const &row = rows[at + k];
      // With --left-column only the stream fills an unchanged run's rows
      // past file 0's lines; the plain style shows file 0's alone.
      if (!(letter == 'i' && set.left_column && k >= a)) *row_text += row;
      bool last_row = at + k + 1 == rows.size();
      EXPECT_TRUE(last_row || row.back() == '\n') << "row " << at + k + 1;
      char mark = screen_at(render(row), 62);
      std::string allowed;
      if (letter == 'c')
        allowed = k < std::min(a, b) ? "|/\\" : a > b ? "<" : ">";
      else if (set.left_column)
        allowed = k < a ? "(" : ")";
      else
        allowed = k < std::min(a, b) ? " " : a > b ? "(" : ")";
      EXPECT_NE(allowed.find(mark), std::string::npos)
          << "row " << at + k + 1 << " of " << block << "has mark '" << mark << "'";
    }
    at += m;
    used0 += a;
    used1 += b;
  }
  if (!set.suppress) {
    EXPECT_EQ(used0, static_cast<long>(lines0.size()));
    EXPECT_EQ(used1, static_cast<long>(lines1.size()));
    EXPECT_EQ(seen, expected);
  } else {
    // Without the unchanged runs the positions are unknown; the counts
    // still follow the hunks one by one.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t h = 0; h < seen.size(); h++) {
      EXPECT_EQ(seen[h].count0, expected[h].count0) << "hunk " << h;
      EXPECT_EQ(seen[h].count1, expected[h].count1) << "hunk " << h;
    }
  }
}

TEST(DiffSideStream, GeneratedPairs) {
  for (pair_recipe const &recipe : standard_pairs()) {
    generated_pair pair = generate_pair(recipe);
    scratch_dir dir;
    dir.write("a", pair.file0);
    dir.write("b", pair.file1);
    for (option_set const &set : option_sets()) {
      SCOPED_TRACE(std::string(recipe.name) + ", " + set.name);
      run_options normal;
      normal.argv0 = "diff";
      normal.cwd = dir.path();
      normal.args = set.args;
      normal.args.insert(normal.args.end(), {"a", "b"});
      run_result n = run_program("diff", normal);
      ASSERT_LE(n.status, 1) << n.err;

      run_options stream = normal;
      stream.args = {"--sidemerge-merge-assist"};
      if (set.left_column) stream.args.push_back("--left-column");
      if (set.suppress) stream.args.push_back("--suppress-common-lines");
      stream.args.insert(stream.args.end(), set.args.begin(), set.args.end());
      stream.args.insert(stream.args.end(), {"a", "b"});
      run_result s = run_program("diff", stream);
      EXPECT_EQ(s.err, "");
      EXPECT_EQ(s.status, n.status);
      std::string rows;
      check_stream(s.out, pair.file0, pair.file1, normal_hunks(n.out), set, &rows);

      // The plain style prints the same rows without the block lines.
      run_options plain = stream;
      plain.args[0] = "-y";
      run_result p = run_program("diff", plain);
      EXPECT_EQ(p.out, rows);
      EXPECT_EQ(p.status, n.status);
    }
  }
}

// For a reader that hides unchanged runs: the same stream without their
// rows, every block line kept.
TEST(DiffSideStream, SkipCommonRows) {
  for (pair_recipe const &recipe : standard_pairs()) {
    generated_pair pair = generate_pair(recipe);
    scratch_dir dir;
    dir.write("a", pair.file0);
    dir.write("b", pair.file1);
    for (std::vector<std::string> const &extra :
         {std::vector<std::string>{}, {"-B"}, {"--left-column", "-w"}}) {
      SCOPED_TRACE(std::string(recipe.name) + " " + std::to_string(extra.size()));
      run_options full;
      full.cwd = dir.path();
      full.args = {"--sidemerge-merge-assist"};
      full.args.insert(full.args.end(), extra.begin(), extra.end());
      full.args.insert(full.args.end(), {"a", "b"});
      run_options skip = full;
      skip.args.insert(skip.args.begin(), "--sidemerge-skip-common-rows");
      run_result f = run_program("diff", full), s = run_program("diff", skip);
      std::vector<std::string> rows = split_lines(f.out);
      std::string want;
      for (size_t at = 0; at < rows.size();) {
        std::string const &block = rows[at++];
        want += block;
        size_t comma = block.find(',');
        long m = std::max(std::stol(block.substr(1, comma - 1)), std::stol(block.substr(comma + 1)));
        if (block[0] == 'c')
          for (long k = 0; k < m; k++) want += rows[at + k];
        at += m;
      }
      EXPECT_EQ(s.out, want);
      EXPECT_EQ(s.err, f.err);
      EXPECT_EQ(s.status, f.status);
    }
  }
}

}  // namespace
