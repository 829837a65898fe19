// Where side-by-side rows land on the screen: each row is drawn into a
// grid of cells (tabs to every eighth column, characters by their wcwidth
// in C.UTF-8) and the halves and the gutter are checked by column, for
// wide and combining characters, invalid bytes, and a tab at every column.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// The columns of one layout.
struct layout {
  char const *name;
  std::vector<std::string> args;
  size_t half, gutter, column2;
};

layout const default_layout = {"default", {"-y"}, 61, 62, 64};
layout const expanded_layout = {"expanded tabs", {"-y", "-t"}, 63, 64, 67};

// One screen row: what each cell shows. Bytes that are no character and
// zero-width characters join the cell before them, as they take no column.
struct screen {
  std::vector<std::string> cells;
  void put(size_t column, std::string const &bytes) {
    if (cells.size() <= column) cells.resize(column + 1);
    cells[column] += bytes;
  }
  std::string at(size_t column) const {
    return column < cells.size() ? cells[column] : std::string();
  }
};

// The content of the cells a wide character covers after its first.
std::string const covered(1, '\0');

// Draws ROW (without its newline) as a terminal in C.UTF-8 would.
screen draw(std::string const &row) {
  screen s;
  size_t column = 0;
  mbstate_t state = {};
  for (size_t i = 0; i < row.size();) {
    char c = row[i];
    if (c == '\n') break;
    if (c == '\t') {
      column = (column / 8 + 1) * 8;
      i++;
      continue;
    }
    if (c == '\r') {
      column = 0;
      i++;
      continue;
    }
    wchar_t wc;
    size_t length = mbrtowc(&wc, row.data() + i, row.size() - i, &state);
    if (length == 0 || length > row.size() - i) {
      s.put(column ? column - 1 : 0, row.substr(i, 1));
      state = mbstate_t{};
      i++;
      continue;
    }
    int width = wcwidth(wc);
    if (width <= 0) {
      s.put(column ? column - 1 : 0, row.substr(i, length));
    } else {
      s.put(column, row.substr(i, length));
      for (int k = 1; k < width; k++) s.put(column + k, covered);
      column += width;
    }
    i += length;
  }
  return s;
}

// The cells [FROM, TO) joined, as the text a reader sees there; blank
// cells at its end are padding.
std::string text_of(screen const &s, size_t from, size_t to) {
  std::string text;
  for (size_t c = from; c < to; c++) {
    std::string const &cell = s.at(c);
    if (cell != covered) text += cell.empty() ? " " : cell;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The longest start of LINE (no tabs) that fits in WIDTH columns, taking
// characters whole; zero-width characters and invalid bytes always fit.
std::string fitting_start(std::string const &line, size_t width) {
  mbstate_t state = {};
  size_t used = 0, i = 0;
  while (i < line.size()) {
    wchar_t wc;
    size_t length = mbrtowc(&wc, line.data() + i, line.size() - i, &state);
    size_t w = 0;
    if (length == 0 || length > line.size() - i) {
      state = mbstate_t{};
      length = 1;
    } else if (wcwidth(wc) > 0) {
      w = static_cast<size_t>(wcwidth(wc));
    }
    if (used + w > width) break;
    used += w;
    i += length;
  }
  return trimmed(line.substr(0, i));
}

std::vector<std::string> rows_of(std::string const &out) {
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < out.size()) {
    size_t nl = out.find('\n', start);
    if (nl == std::string::npos) nl = out.size();
    rows.push_back(out.substr(start, nl - start));
    start = nl + 1;
  }
  return rows;
}

run_result run_side(layout const &l, std::string const &file0, std::string const &file1) {
  scratch_dir dir;
  dir.write("a", file0);
  dir.write("b", file1);
  run_options o;
  o.argv0 = "diff";
  o.args = l.args;
  o.args.insert(o.args.end(), {"a", "b"});
  o.cwd = dir.path();
  o.env = {"LC_ALL=C.UTF-8"};
  return run_program("diff", o);
}

class DiffSideColumns : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr); }
  void TearDown() override { setlocale(LC_ALL, "C"); }
};

TEST_F(DiffSideColumns, MultibyteRowsKeepTheGutter) {
  std::string const cjk31 = [] {
    std::string s;
    for (int i = 0; i < 31; i++) s += "\xe6\x97\xa5";  // U+65E5, two columns
    return s;
  }();
  struct {
    char const *name;
    std::string line;
  } const lines[] = {
      {"plain", "plain text"},
      {"two-column characters", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e text"},
      {"combining marks", "cafe\xcc\x81 re\xcc\x81sume\xcc\x81 na\xcc\x88ive"},
      {"invalid bytes",
       "ab\xff\xfe"
       "cd\x80"
       "ef\xe6\x97"},
      {"a two-column character would cross the bound", cjk31},
      {"a two-column character ends exactly at the bound", "a" + cjk31},
      {"combining mark at the bound", std::string(61, 'x') + "\xcc\x81"
                                                             "y"},
      {"long mixed line", "\xce\xb1\xce\xb2\xce\xb3 " + cjk31 + " tail"},
  };
  for (layout const &l : {default_layout, expanded_layout}) {
    for (auto const &left : lines) {
      for (auto const &right : lines) {
        SCOPED_TRACE(std::string(l.name) + ": " + left.name + " | " + right.name);
        bool same = left.line == right.line;
        run_result r = run_side(l, left.line + "\n", right.line + "\n");
        ASSERT_EQ(r.status, same ? 0 : 1) << r.err;
        std::vector<std::string> rows = rows_of(r.out);
        ASSERT_EQ(rows.size(), 1u);
        screen s = draw(rows[0]);
        EXPECT_EQ(text_of(s, 0, l.half), fitting_start(left.line, l.half));
        EXPECT_EQ(text_of(s, l.half, l.gutter), "");
        EXPECT_EQ(text_of(s, l.gutter, l.gutter + 1), same ? "" : "|");
        EXPECT_EQ(text_of(s, l.gutter + 1, l.column2), "");
        EXPECT_EQ(text_of(s, l.column2, l.column2 + l.half), fitting_start(right.line, l.half));
        EXPECT_EQ(text_of(s, l.column2 + l.half, s.cells.size()), "");
      }
    }
  }
}

// A tab after K columns of text, for K across the whole half and past it,
// in either half: the screen shows the line with its tab expanded, cut at
// the half width.
TEST_F(DiffSideColumns, TabAtEveryColumn) {
  for (layout const &l : {default_layout, expanded_layout}) {
    for (size_t k = 0; k <= l.half + 9; k++) {
      SCOPED_TRACE(std::string(l.name) + ": tab after " + std::to_string(k) + " columns");
      std::string line = std::string(k, 'a') + "\tZ";
      std::string expanded = std::string(k, 'a') + std::string(8 - k % 8, ' ') + "Z";
      if (expanded.size() > l.half) expanded.resize(l.half);
      expanded = trimmed(expanded);
      for (int side = 0; side < 2; side++) {
        std::string other = "x\n";
        run_result r = side ? run_side(l, other, line + "\n") : run_side(l, line + "\n", other);
        ASSERT_EQ(r.status, 1) << r.err;
        std::vector<std::string> rows = rows_of(r.out);
        ASSERT_EQ(rows.size(), 1u);
        screen s = draw(rows[0]);
        size_t start = side ? l.column2 : 0;
        EXPECT_EQ(text_of(s, start, start + l.half), expanded)
            << (side ? "right half" : "left half");
        EXPECT_EQ(s.at(l.gutter), "|");
        EXPECT_EQ(text_of(s, l.column2 + l.half, s.cells.size()), "");
      }
    }
  }
}

}  // namespace
