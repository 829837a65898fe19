// --diff-algorithm=minimal sets aside the lines that occur nowhere in the
// other file before its exact search, where -d searches with every line.
// Both must find scripts of the same length: on generated pairs of many
// shapes (few distinct lines, all distinct, a mix, replaced blocks,
// shuffled, reversed, one side empty) and under the ignore options that
// change which lines are equal, the changed lines of the two scripts are
// counted and compared, and the lines the minimal script leaves unchanged
// are checked to be equal.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/lines.h"
#include "tests/support/run.h"

namespace {

using lines = std::vector<std::string>;

std::string joined(lines const &l) {
  std::string s;
  for (auto const &x : l) s += x;
  return s;
}

// About a third of the lines changed, inserted or deleted; replacements
// come from DRAW.
template <typename draw_line>
lines edited(lines const &base, std::mt19937 &rng, draw_line draw) {
  lines out;
  for (auto const &line : base) {
    switch (rng() % 9) {
      case 0:
        out.push_back(draw());
        break;
      case 1:
        out.push_back(line);
        out.push_back(draw());
        break;
      case 2:
        break;
      default:
        out.push_back(line);
    }
  }
  return out;
}

struct generated_pair {
  std::string title;
  lines a, b;
};

std::vector<generated_pair> generated_pairs(unsigned seed) {
  std::mt19937 rng(seed);
  auto few = [&] {
    static char const *const words[] = {"{\n", "}\n", "\n", "return 0;\n", "x++;\n",
                                        "Return 0;\n", "x  ++;\n", "  x++;\n"};
    return std::string(words[rng() % 8]);
  };
  int fresh = 0;
  auto unique = [&] { return "line " + std::to_string(seed) + "." + std::to_string(fresh++) + "\n"; };
  auto mixed = [&] { return rng() % 3 == 0 ? unique() : few(); };
  std::vector<generated_pair> pairs;
  auto make = [&](char const *title, auto draw, int count) {
    lines base;
    for (int i = 0; i < count; i++) base.push_back(draw());
    pairs.push_back({title, base, edited(base, rng, draw)});
  };
  make("few distinct lines", few, 300);
  make("all lines distinct", unique, 400);
  make("distinct lines among repeated ones", mixed, 400);
  // Whole blocks replaced, blank lines among distinct ones: the blank
  // lines of a replaced block match those of its replacement only in a
  // search that keeps them.
  lines spaced, respaced;
  for (int block = 0; block < 15; block++) {
    bool replace = rng() % 3 == 0;
    for (int k = 0; k < 40; k++) {
      std::string line = k % 5 == 4 ? "\n" : unique();
      spaced.push_back(line);
      respaced.push_back(replace && k % 5 != 4 ? unique() : line);
    }
  }
  pairs.push_back({"replaced blocks with blank lines", spaced, respaced});
  lines shuffled;
  for (int i = 0; i < 200; i++) shuffled.push_back(mixed());
  lines other = shuffled;
  std::shuffle(other.begin(), other.end(), rng);
  pairs.push_back({"shuffled", shuffled, other});
  pairs.push_back({"reversed", shuffled, lines(shuffled.rbegin(), shuffled.rend())});
  pairs.push_back({"one side empty", shuffled, {}});
  lines distinct;
  for (int i = 0; i < 300; i++) distinct.push_back(unique());
  lines moved = distinct;
  std::shuffle(moved.begin(), moved.end(), rng);
  for (int i = 0; i < 30; i++) moved[rng() % moved.size()] = unique();
  pairs.push_back({"distinct lines shuffled", distinct, moved});
  return pairs;
}

long changed_lines(std::string const &normal) {
  long n = 0;
  for (auto const &h : normal_hunks(normal)) n += h.count0 + h.count1;
  return n;
}

// The lines between hunks pair up, one for one, equal byte for byte.
void expect_unchanged_lines_equal(std::string const &normal, lines const &a, lines const &b,
                                  std::string const &where) {
  long i = 0, j = 0;
  auto gap = [&](long to0, long to1) {
    ASSERT_EQ(to0 - i, to1 - j) << where;
    for (; i < to0; i++, j++) ASSERT_EQ(a[i], b[j]) << where << " at line " << i + 1;
  };
  for (auto const &h : normal_hunks(normal)) {
    gap(h.before0, h.before1);
    i += h.count0;
    j += h.count1;
  }
  gap(static_cast<long>(a.size()), static_cast<long>(b.size()));
}

TEST(DiffMinimal, AsShortAsTheFullSearch) {
  std::vector<std::vector<std::string>> const ignoring = {{}, {"-i"}, {"-b"}, {"-w"}};
  for (unsigned seed = 1; seed <= 6; seed++) {
    for (auto const &pair : generated_pairs(seed)) {
      scratch_dir dir;
      std::string a = dir.write("a", joined(pair.a)), b = dir.write("b", joined(pair.b));
      for (auto const &options : ignoring) {
        std::string where = pair.title + ", seed " + std::to_string(seed) +
                            (options.empty() ? "" : ", " + options[0]);
        std::vector<std::string> full = options, fast = options;
        full.insert(full.end(), {"-d", a, b});
        fast.insert(fast.end(), {"--diff-algorithm=minimal", a, b});
        run_result r_full = run_program("diff", full), r_fast = run_program("diff", fast);
        ASSERT_EQ(r_full.err, "") << where;
        ASSERT_EQ(r_fast.err, "") << where;
        EXPECT_EQ(r_fast.status, r_full.status) << where;
        EXPECT_EQ(changed_lines(r_fast.out), changed_lines(r_full.out)) << where;
        if (options.empty()) expect_unchanged_lines_equal(r_fast.out, pair.a, pair.b, where);
      }
    }
  }
}

}  // namespace
