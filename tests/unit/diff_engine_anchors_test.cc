// The anchored searches: the lines they choose to match on small cases
// whose anchors are known, scripts that apply under every algorithm and
// class width, the default search where no anchor exists, and the minimal
// algorithm's length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "src/diff/diff.h"
#include "src/diff/engine/engine.h"
#include "tests/unit/diff_pair_fixture.h"

namespace {

// Runs two sequences of class numbers through the engine's stages and checks the change flags or
// the script that comes out. The constructor of engine_run does the whole pass, so a test builds
// one and then reads flags() or edits(). For random input lcs_length gives a yardstick: the least
// possible edit count is both lengths less twice the longest common subsequence. The minimal
// searches must reach it, the others may exceed it but their scripts must still turn one side into
// the other. Fixed seeds make a failing round repeatable.
typedef std::vector<lin> sequence;

// Letters as lines: equal letters are one class.
sequence letters(std::string const &text) {
  sequence s;
  for (char c : text) s.push_back(static_cast<unsigned char>(c));
  return s;
}

// Two class sequences through the engine as diff_2_files runs it, with
// class numbers of either width.
struct engine_run {
  // The sides point into the vectors below, so these must keep their size and place while the
  // object lives.
  input_file sides[2] = {};
  sequence classes[2];
  std::vector<uint32_t> narrow[2];
  std::vector<char> flag_block;
  change_record *script = nullptr;

  engine_run(sequence const &a, sequence const &b, diff_algorithm_value algorithm, bool use_narrow,
             bool minimal = false) {
    classes[0] = a;
    classes[1] = b;
    lin most = 0;
    for (auto const &s : classes)
      for (lin c : s) most = std::max(most, c);
    for (int f = 0; f < 2; f++) {
      narrow[f].assign(classes[f].begin(), classes[f].end());
      sides[f].narrow_classes = use_narrow;
      sides[f].line_class = use_narrow ? static_cast<void *>(narrow[f].data())
                                       : static_cast<void *>(classes[f].data());
      sides[f].middle_lines = classes[f].size();
      // One past the highest number on either side, not a count of different classes: for letters
      // most numbers below it are unused.
      sides[f].class_count = most + 1;
    }
    lin n0 = a.size(), n1 = b.size();
    // The four extra entries put a zero flag before and after each side. With 2 and 3 lines the
    // block has 9 entries: side 0 uses 1 and 2, side 1 uses 5 to 7, and 0, 3, 4 and 8 stay as
    // borders.
    flag_block.assign(n0 + n1 + 4, 0);
    sides[0].change_flags = flag_block.data() + 1;
    sides[1].change_flags = flag_block.data() + n0 + 3;

    compare_options options;
    options.algorithm = algorithm;
    options.minimal = minimal;
    // The stages depend on this order: discarding sets up what the search works on, the search
    // sets the flags, sliding moves them, and the script is read from the final flags.
    discard_confusing_lines(sides, &options);
    search_context ctx;
    init_search_context(&ctx, sides, &options);
    search_by_algorithm(&ctx, options.algorithm, options.minimal);
    free_search_context(&ctx);
    shift_boundaries(sides);
    script = build_script(sides);
  }
  // A copy would point into the first object's vectors and free its blocks a second time.
  engine_run(engine_run const &) = delete;
  engine_run &operator=(engine_run const &) = delete;
  ~engine_run() {
    free(sides[0].kept_class);
    while (script) {
      // The link is read before its record is freed.
      change_record *next = script->link;
      free(script);
      script = next;
    }
  }
  std::string flags(int f) const {
    std::string s;
    for (size_t i = 0; i < classes[f].size(); i++) s += sides[f].change_flags[i] ? '1' : '0';
    return s;
  }
  lin edits() const {
    // Replacing one line counts as two, a deletion and an insertion, which is the measure
    // lcs_length leads to.
    lin total = 0;
    for (change_record const *c = script; c; c = c->link) total += c->deleted + c->inserted;
    return total;
  }
};

lin lcs_length(sequence const &a, sequence const &b) {
  // Two rows are enough, because an entry needs only its left neighbour and the row above. Entry 0
  // of both stays 0, for an empty start of b.
  std::vector<lin> above(b.size() + 1, 0), row(b.size() + 1, 0);
  for (size_t i = 1; i <= a.size(); i++) {
    for (size_t j = 1; j <= b.size(); j++)
      row[j] = a[i - 1] == b[j - 1] ? above[j - 1] + 1 : std::max(above[j], row[j - 1]);
    // After the swap the finished row is above, which is why the result is read from there.
    std::swap(above, row);
  }
  return above[b.size()];
}

char const *algorithm_name(diff_algorithm_value algorithm) {
  // Indexed by the enumeration's value, so the names must stand in its order.
  static char const *const names[] = {"myers", "minimal", "patience", "histogram"};
  return names[algorithm];
}

class DiffEngineAnchors : public ::testing::Test {};

TEST_F(DiffEngineAnchors, the_anchors_chosen_on_small_cases) {
  // F and G are function names, o and c the braces around their bodies.
  struct {
    char const *name;
    diff_algorithm_value algorithm;
    char const *old_text, *new_text;
    // A 1 marks a deleted line in the old text or an inserted one in the new. From ABCDE to DABCE,
    // A, B, C and E are matched and D moves, giving 00010 and 10000.
    char const *want0, *want1;  // change flags after sliding
  } const cases[] = {
      {"braces and blank lines match across two swapped functions", ALGORITHM_MYERS, "Foac_Gobc",
       "Gobc_Foac", "101001010", "101001010"},
      {"patience keeps each swapped function whole", ALGORITHM_PATIENCE, "Foac_Gobc", "Gobc_Foac",
       "111110000", "000011111"},
      {"histogram keeps each swapped function whole", ALGORITHM_HISTOGRAM, "Foac_Gobc", "Gobc_Foac",
       "111110000", "000011111"},
      {"the longest run of unique lines in order wins", ALGORITHM_PATIENCE, "ABCDE", "DABCE",
       "00010", "10000"},
      {"unique lines out of order: the last one seen anchors", ALGORITHM_PATIENCE, "ABx", "BAx",
       "100", "010"},
      {"histogram anchors on the least repeated lines, not the longest match", ALGORITHM_HISTOGRAM,
       "AoAooo", "oooAoA", "000111", "111000"},
      {"the default search matches the o's around the A's", ALGORITHM_MYERS, "AoAooo", "oooAoA",
       "101000", "000101"},
      {"patience without unique lines splits at the rarest common line", ALGORITHM_PATIENCE,
       "AoAooo", "oooAoA", "000111", "111000"},
  };
  for (auto const &c : cases) {
    // The width of the class numbers must not change which lines are matched.
    for (bool use_narrow : {false, true}) {
      engine_run run(letters(c.old_text), letters(c.new_text), c.algorithm, use_narrow);
      EXPECT_EQ(run.flags(0), c.want0) << c.name << (use_narrow ? " (narrow)" : "");
      EXPECT_EQ(run.flags(1), c.want1) << c.name << (use_narrow ? " (narrow)" : "");
    }
  }
}

sequence random_sequence(std::mt19937_64 &rng, size_t length, lin alphabet) {
  sequence s(length);
  // Classes start at 1, so 0 never occurs in random input.
  for (lin &c : s) c = 1 + rng() % alphabet;
  return s;
}

sequence mutated(std::mt19937_64 &rng, sequence const &a, lin alphabet, unsigned percent) {
  sequence b;
  for (lin c : a) {
    // At 20 percent, rolls of 20 and up keep the line. Below that the remainder by 3 decides: 0
    // replaces it, 1 keeps it and adds another after it, 2 drops it.
    unsigned roll = rng() % 100;
    if (roll >= percent)
      b.push_back(c);
    else if (roll % 3 == 0)
      b.push_back(1 + rng() % alphabet);
    else if (roll % 3 == 1)
      b.push_back(c), b.push_back(1 + rng() % alphabet);
  }
  return b;
}

TEST_F(DiffEngineAnchors, every_algorithm_gives_a_script_that_applies) {
  std::mt19937_64 rng(20261221);
  diff_algorithm_value const algorithms[] = {ALGORITHM_MYERS, ALGORITHM_MINIMAL, ALGORITHM_PATIENCE,
                                             ALGORITHM_HISTOGRAM};
  for (int round = 0; round < 800; round++) {
    // Small alphabets leave no unique line; large ones make most unique.
    lin alphabet = std::vector<lin>{2, 4, 9, 40, 400}[round % 5];
    // Rounds 49, 99 and so on are long, and as they all end in 9 they use the alphabet of 400.
    size_t length = round % 50 == 49 ? 3000 : rng() % 60;
    sequence a = random_sequence(rng, length, alphabet);
    // Side b is in turn unrelated to a, a lightly edited copy of it, or a in reverse.
    sequence b = round % 3 == 0   ? random_sequence(rng, rng() % 60, alphabet)
                 : round % 3 == 1 ? mutated(rng, a, alphabet, 20)
                                  : sequence(a.rbegin(), a.rend());
    // Lengths 5 and 5 with 4 lines in common give 2. The cast keeps the subtraction signed.
    lin shortest = lin(a.size() + b.size()) - 2 * lcs_length(a, b);
    for (diff_algorithm_value algorithm : algorithms) {
      for (bool minimal : {false, true}) {
        engine_run run(a, b, algorithm, round % 2 == 0, minimal);
        std::string what = "round " + std::to_string(round) + " " + algorithm_name(algorithm) +
                           (minimal ? " -d" : "");
        expect_script_shape(run.script, a.size(), b.size());
        EXPECT_EQ(apply_script(run.script, a, b), b) << what;
        EXPECT_GE(run.edits(), shortest) << what;
        // Patience and histogram are not held to the shortest script even with minimal set,
        // because a chosen anchor can rule it out.
        if (algorithm == ALGORITHM_MINIMAL || (minimal && algorithm == ALGORITHM_MYERS)) {
          EXPECT_EQ(run.edits(), shortest) << what;
        }
      }
    }
  }
}

// Where nothing can anchor, the anchored searches are the default search:
// every class repeated past the limit of 64 on the old side, so that
// neither a unique line nor a rare one holds the match.
TEST_F(DiffEngineAnchors, without_anchors_the_default_search_decides) {
  std::mt19937_64 rng(11);
  struct {
    diff_algorithm_value algorithm;
    // 65 is one more than the limit, so each class is just too frequent to anchor.
    size_t copies;  // of each class on each side
  } const shapes[] = {{ALGORITHM_PATIENCE, 65}, {ALGORITHM_HISTOGRAM, 65}};
  for (auto const &shape : shapes) {
    for (int round = 0; round < 100; round++) {
      sequence a, b;
      // With a single class the two sides are equal throughout, so such a round is skipped below.
      lin classes = 1 + rng() % 6;
      for (size_t k = 0; k < shape.copies; k++)
        for (lin c = 1; c <= classes; c++) a.push_back(c), b.push_back(c);
      std::shuffle(a.begin(), a.end(), rng);
      std::shuffle(b.begin(), b.end(), rng);
      // Equal ends would be matched first and could leave a class unique
      // in what remains.
      if (a.front() == b.front() || a.back() == b.back()) continue;
      engine_run anchored(a, b, shape.algorithm, false);
      engine_run myers(a, b, ALGORITHM_MYERS, false);
      std::string what =
          std::string(algorithm_name(shape.algorithm)) + " round " + std::to_string(round);
      // Flags are compared rather than edit counts, so the same lines must be matched, not just as
      // many.
      EXPECT_EQ(anchored.flags(0), myers.flags(0)) << what;
      EXPECT_EQ(anchored.flags(1), myers.flags(1)) << what;
    }
  }
}

}  // namespace
