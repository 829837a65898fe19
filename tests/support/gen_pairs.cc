// Deterministic pair generation: a small linear congruential generator (not
// a library distribution, so that a seed gives the same files everywhere).
#include "tests/support/gen_pairs.h"

namespace {

// Builds two texts from a recipe, with the same result for the same recipe. generate_pair draws
// the lines of file 0, copies them, edits or replaces the copy according to the pattern, and joins
// both lists into text. Lines stay without endings until join adds them. One random_source is
// passed by reference through all of it, so adding, dropping or reordering a draw changes the
// lines and edits that follow.
struct random_source {
  uint64_t state;
  explicit random_source(uint32_t seed) : state(seed * 2654435761u + 1) {}
  uint32_t next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat with short periods, so only the top 31 are used.
    return static_cast<uint32_t>(state >> 33);
  }
  int below(int n) { return n <= 0 ? 0 : static_cast<int>(next() % static_cast<uint32_t>(n)); }
};

std::string random_line(random_source &r, unsigned extras) {
  static char const *const words[] = {"a", "b", "c", "alpha", "beta", "", "x y", "\tz"};
  int n = sizeof words / sizeof words[0];
  // The flag is tested first, so recipes without it spend no draw here and keep their sequence.
  if ((extras & PAIR_DOT_LINES) && r.below(6) == 0) return ".";
  return words[r.below(n)];
}

std::string join(std::vector<std::string> const &lines, bool final_newline, bool crlf) {
  std::string out;
  for (size_t i = 0; i < lines.size(); i++) {
    out += lines[i];
    if (i + 1 < lines.size() || final_newline) out += crlf ? "\r\n" : "\n";
  }
  return out;
}

// One edit at line POS of LINES: delete up to two lines, insert up to two.
void edit_at(std::vector<std::string> &lines, size_t pos, random_source &r, unsigned extras) {
  if (pos > lines.size()) pos = lines.size();
  int kind = r.below(3);  // 0 delete, 1 insert, 2 change
  if (kind != 1) {
    size_t count = 1 + r.below(2);
    // At pos == size this trims count to 0 and nothing is erased.
    if (pos + count > lines.size()) count = lines.size() - pos;
    lines.erase(lines.begin() + pos, lines.begin() + pos + count);
  }
  // A deletion that leaves no lines also inserts, so an edit never ends with an empty list.
  if (kind != 0 || lines.empty()) {
    int count = 1 + r.below(2);
    for (int i = 0; i < count; i++) lines.insert(lines.begin() + pos, random_line(r, extras));
  }
}

}  // namespace

generated_pair generate_pair(pair_recipe const &recipe) {
  random_source r(recipe.seed);
  std::vector<std::string> lines0;
  for (int i = 0; i < recipe.lines0; i++) lines0.push_back(random_line(r, recipe.extras));
  if ((recipe.extras & PAIR_LONG_LINE) && !lines0.empty()) {
    std::string long_line(1 << 20, 'q');
    long_line[12345] = 'r';
    // Replaces the middle line, index 15 of 30, so the line count stays as asked.
    lines0[lines0.size() / 2] = long_line;
  }

  std::vector<std::string> lines1 = lines0;
  int n = static_cast<int>(lines1.size());
  switch (recipe.pattern) {
    case CHANGE_NONE:
      break;
    case CHANGE_TOP:
      for (int e = 0; e < recipe.edits; e++) edit_at(lines1, r.below(3), r, recipe.extras);
      break;
    case CHANGE_BOTTOM:
      for (int e = 0; e < recipe.edits; e++) {
        size_t size = lines1.size();
        // Counts back from the end: 30 lines give position 28, 29 or 30, the last being just past
        // the final line. Fewer than three lines give 0.
        edit_at(lines1, size - (size < 3 ? size : r.below(3)), r, recipe.extras);
      }
      break;
    case CHANGE_RUNS:
      for (int e = 0; e < recipe.edits; e++) {
        size_t pos = r.below(static_cast<int>(lines1.size()) + 1);
        // Four edits at neighbouring positions; edit_at pulls those past the end back to it.
        for (int k = 0; k < 4; k++) edit_at(lines1, pos + k, r, recipe.extras);
      }
      break;
    case CHANGE_SCATTERED:
      // n is the length before any edit, so later positions can lie past a shrunken list, where
      // edit_at clamps them.
      for (int e = 0; e < recipe.edits; e++) edit_at(lines1, r.below(n + 1), r, recipe.extras);
      break;
    case CHANGE_REPLACE:
      lines1.clear();
      for (int i = 0; i < recipe.lines1; i++) lines1.push_back(random_line(r, recipe.extras));
      break;
  }
  // The long line is found by its length, as edits may have moved or deleted it. If it is still
  // there, the texts differ even under CHANGE_NONE.
  if (recipe.extras & PAIR_LONG_LINE) {
    for (auto &line : lines1)
      if (line.size() == (1u << 20)) line[54321] = 's';
  }

  bool crlf = recipe.extras & PAIR_CRLF;
  return {join(lines0, !(recipe.extras & PAIR_NO_NEWLINE_0), crlf),
          join(lines1, !(recipe.extras & PAIR_NO_NEWLINE_1), crlf)};
}

std::vector<pair_recipe> standard_pairs() {
  return {
      {"identical", 1, 40, 0, CHANGE_NONE, 0, 0},
      {"both empty", 2, 0, 0, CHANGE_NONE, 0, 0},
      {"first empty", 3, 0, 12, CHANGE_REPLACE, 0, 0},
      {"second empty", 4, 12, 0, CHANGE_REPLACE, 0, 0},
      {"changes at the top", 5, 30, 0, CHANGE_TOP, 3, 0},
      {"changes at the bottom", 6, 30, 0, CHANGE_BOTTOM, 3, 0},
      {"runs of changes", 7, 80, 0, CHANGE_RUNS, 4, 0},
      {"scattered changes", 8, 120, 0, CHANGE_SCATTERED, 25, 0},
      {"unrelated texts", 9, 50, 60, CHANGE_REPLACE, 0, 0},
      {"no newline in file 0", 10, 20, 0, CHANGE_SCATTERED, 4, PAIR_NO_NEWLINE_0},
      {"no newline in file 1", 11, 20, 0, CHANGE_SCATTERED, 4, PAIR_NO_NEWLINE_1},
      {"no newline in either", 12, 20, 0, CHANGE_BOTTOM, 2, PAIR_NO_NEWLINE_0 | PAIR_NO_NEWLINE_1},
      {"no newline, last line changed", 13, 6, 0, CHANGE_BOTTOM, 1,
       PAIR_NO_NEWLINE_0 | PAIR_NO_NEWLINE_1},
      {"crlf lines", 14, 40, 0, CHANGE_RUNS, 3, PAIR_CRLF},
      {"lone dot lines", 15, 60, 0, CHANGE_SCATTERED, 15, PAIR_DOT_LINES},
      {"lone dot lines in runs", 16, 40, 0, CHANGE_RUNS, 3, PAIR_DOT_LINES},
      {"a 1 MB line", 17, 30, 0, CHANGE_SCATTERED, 3, PAIR_LONG_LINE},
      {"many seeds 1", 101, 200, 0, CHANGE_SCATTERED, 40, 0},
      {"many seeds 2", 102, 200, 0, CHANGE_RUNS, 10, PAIR_DOT_LINES},
      {"many seeds 3", 103, 10, 0, CHANGE_SCATTERED, 8, PAIR_NO_NEWLINE_1 | PAIR_DOT_LINES},
  };
}
