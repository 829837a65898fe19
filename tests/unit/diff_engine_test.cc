// The difference engine: minimality against a dynamic-programming LCS, the
// script applied to side 0 giving side 1 under every search setting, the
// shape of scripts, and where runs of changes are placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "src/diff/diff.h"
#include "src/diff/engine/engine.h"
#include "tests/unit/diff_pair_fixture.h"

namespace {

// Runs the difference engine on sequences of small integers, each standing for a line, and checks
// the scripts that come out. Most tests fill a class_pair, whose run discards lines, searches,
// slides the changed runs and builds the script from the flags that both sides share with the
// engine. The script is then applied to side 0 to reproduce side 1, and its length is held against
// a table-based LCS. Other tests set the flags by hand to look at sliding alone, check how the
// search tables are laid out, or start from raw file text through loaded_pair.
typedef std::vector<lin> sequence;

// Two class sequences handed to the engine the way the line stage would.
struct class_pair {
  // The sides point into this object's own vectors, and the destructor frees raw pointers, so an
  // instance has to stay where it was built and not be copied.
  compare_options options;
  input_file sides[2] = {};
  sequence classes[2];
  std::vector<char> flag_block;
  change_record *script = nullptr;

  class_pair(sequence const &a, sequence const &b, compare_options const &with = {})
      : options(with) {
    classes[0] = a;
    classes[1] = b;
    // One bound serves both sides, because equal numbers mean equal lines across them. Classes run
    // from 0 to most, hence a count of most + 1, which is 1 when both sequences are empty.
    lin most = 0;
    for (auto const &s : classes)
      for (lin c : s) most = std::max(most, c);
    for (int f = 0; f < 2; f++) {
      sides[f].line_class = classes[f].data();
      sides[f].middle_lines = classes[f].size();
      sides[f].class_count = most + 1;
    }
    lin n0 = a.size(), n1 = b.size();
    // Each side's flags get a zero byte before the first and after the last, so index -1 and index
    // n can be read. With n0 = 3 and n1 = 2 the block has 9 bytes: side 0 starts at 1 with guards
    // at 0 and 4, side 1 starts at 6 with guards at 5 and 8.
    flag_block.assign(n0 + n1 + 4, 0);
    sides[0].change_flags = flag_block.data() + 1;
    sides[1].change_flags = flag_block.data() + n0 + 3;
  }
  ~class_pair() {
    // Only side 0's pointer is released. If search never ran it is still null from the zeroed
    // sides, and free does nothing.
    free(sides[0].kept_class);
    free_script();
  }
  void free_script() {
    while (script) {
      // The link has to be read before its record is freed. The loop leaves script null, so
      // calling this again is harmless.
      change_record *next = script->link;
      free(script);
      script = next;
    }
  }

  void search() {
    // This comes first because the search covers the kept lines: both the context and the ranges
    // given to compareseq depend on the kept counts, which are zero until now.
    discard_confusing_lines(sides, &options);
    search_context ctx;
    init_search_context(&ctx, sides, &options);
    compareseq(0, sides[0].kept_count, 0, sides[1].kept_count, options.minimal, &ctx);
    free_search_context(&ctx);
  }
  void run() {
    search();
    // Sliding moves flags and build_script turns flags into records, so a script built before this
    // step would show the unslid places.
    shift_boundaries(sides);
    script = build_script(sides);
  }
  lin edits() const {
    lin total = 0;
    // A replaced line counts twice, once as deleted and once as inserted, which is the measure the
    // LCS formula uses.
    for (change_record const *c = script; c; c = c->link) total += c->deleted + c->inserted;
    return total;
  }
  std::vector<char> flags(int f) const {
    return std::vector<char>(sides[f].change_flags, sides[f].change_flags + classes[f].size());
  }
};

// The slow, obviously correct longest common subsequence length.
lin lcs_length(sequence const &a, sequence const &b) {
  // Two rows are enough, since each cell needs only its left, upper and upper-left neighbours.
  // Column 0 stays zero in both, standing for an empty prefix of b.
  std::vector<lin> above(b.size() + 1, 0), row(b.size() + 1, 0);
  for (size_t i = 1; i <= a.size(); i++) {
    for (size_t j = 1; j <= b.size(); j++)
      row[j] = a[i - 1] == b[j - 1] ? above[j - 1] + 1 : std::max(above[j], row[j - 1]);
    // The finished row becomes the one above; the old values left in row are overwritten from j =
    // 1 on before they are read. After the last swap the answer is therefore in above, and an
    // empty a returns its initial zero.
    std::swap(above, row);
  }
  return above[b.size()];
}

sequence random_sequence(std::mt19937_64 &rng, size_t length, lin alphabet) {
  sequence s(length);
  // Values run from 1 to alphabet, so class 0 never appears. A small alphabet forces many repeats.
  for (lin &c : s) c = 1 + rng() % alphabet;
  return s;
}

// B is A with scattered edits: long common runs, as real files have.
sequence mutated(std::mt19937_64 &rng, sequence const &a, lin alphabet, unsigned percent) {
  sequence b;
  for (lin c : a) {
    // Rolls below percent edit the line, and the remainder by 3 picks how. At 30 percent, rolls 0
    // to 29 give ten each of replacement, insertion and deletion. A replacement may draw the same
    // class again and so change nothing.
    unsigned roll = rng() % 100;
    if (roll >= percent) {
      b.push_back(c);
    } else if (roll % 3 == 0) {
      b.push_back(1 + rng() % alphabet);  // replaced
    } else if (roll % 3 == 1) {
      b.push_back(c);
      b.push_back(1 + rng() % alphabet);  // inserted after
    }                                     // else deleted
  }
  return b;
}

class DiffEngine : public ::testing::Test {};

void expect_applies(class_pair const &p, std::string const &what) {
  SCOPED_TRACE(what);
  expect_script_shape(p.script, p.classes[0].size(), p.classes[1].size());
  EXPECT_EQ(apply_script(p.script, p.classes[0], p.classes[1]), p.classes[1]);
}

TEST_F(DiffEngine, minimal_scripts_are_as_short_as_the_lcs_allows) {
  // The fixed seed makes every run see the same sequences, so a round number in a failure message
  // can be reproduced.
  std::mt19937_64 rng(20261220);
  for (int round = 0; round < 600; round++) {
    // The alphabet and the kind of pair move together: even rounds use 2 or 5 with a mutated copy,
    // odd rounds use 3 or 12 with unrelated sequences. Lengths go from 0 to 39, so empty sides can
    // occur.
    lin alphabet = std::vector<lin>{2, 3, 5, 12}[round % 4];
    sequence a = random_sequence(rng, rng() % 40, alphabet);
    sequence b =
        round % 2 ? random_sequence(rng, rng() % 40, alphabet) : mutated(rng, a, alphabet, 30);
    // The minimal option has to win over the heuristic, so the same exact length is demanded with
    // it on and off.
    for (bool heuristic : {false, true}) {
      compare_options options;
      options.minimal = true;
      options.speed_large_files = heuristic;
      class_pair p(a, b, options);
      p.run();
      std::string what = "round " + std::to_string(round) + (heuristic ? " heuristic" : "");
      expect_applies(p, what);
      // Whatever is outside the common subsequence must be deleted from a or inserted from b. For
      // {1, 2, 3} and {1, 3} the LCS is 2, giving 3 + 2 - 4 = 1 edit.
      EXPECT_EQ(p.edits(), lin(a.size() + b.size()) - 2 * lcs_length(a, b)) << what;
    }
  }
}

TEST_F(DiffEngine, every_search_setting_gives_a_script_that_applies) {
  std::mt19937_64 rng(7);
  struct {
    char const *name;
    size_t length;
    lin alphabet;
    unsigned percent;  // 0: unrelated sequences
  } const shapes[] = {
      {"small unrelated", 50, 4, 0},
      {"small close", 200, 30, 10},
      {"large unrelated, past the cost limit", 3000, 6, 0},
      {"large close, big snakes for the heuristic", 6000, 2000, 8},
      {"large, many repeats", 4000, 3, 20},
      {"long snakes far apart, for the heuristic", 15000, 3000, 3},
  };
  for (auto const &shape : shapes) {
    sequence a = random_sequence(rng, shape.length, shape.alphabet);
    sequence b = shape.percent ? mutated(rng, a, shape.alphabet, shape.percent)
                               : random_sequence(rng, shape.length, shape.alphabet);
    // The table costs the product of both lengths, about 225 million cells for the longest shape,
    // so it is computed once per shape and not for each setting.
    lin shortest = lin(a.size() + b.size()) - 2 * lcs_length(a, b);
    for (bool use_minimal : {false, true}) {
      for (bool heuristic : {false, true}) {
        compare_options options;
        options.minimal = use_minimal;
        options.speed_large_files = heuristic;
        class_pair p(a, b, options);
        p.run();
        std::string what =
            std::string(shape.name) + (use_minimal ? " -d" : "") + (heuristic ? " -H" : "");
        expect_applies(p, what);
        if (use_minimal) {
          EXPECT_EQ(p.edits(), shortest) << what;
        }
        // Without the minimal option a script may be longer than the shortest, but no script that
        // applies can be shorter.
        EXPECT_GE(p.edits(), shortest) << what;

        // The reverse script holds the same changes, last first.
        change_record *reverse = build_reverse_script(p.sides);
        // The forward records serve as a stack, so popping from the back pairs each reverse record
        // with its forward twin.
        std::vector<change_record const *> forward_list;
        for (change_record const *c = p.script; c; c = c->link) forward_list.push_back(c);
        for (change_record *c = reverse; c; c = c->link) {
          // This has to stop the test, since back() on an empty vector is undefined.
          ASSERT_FALSE(forward_list.empty()) << what;
          change_record const *f = forward_list.back();
          forward_list.pop_back();
          EXPECT_EQ(c->line0, f->line0) << what;
          EXPECT_EQ(c->line1, f->line1) << what;
          EXPECT_EQ(c->deleted, f->deleted) << what;
          EXPECT_EQ(c->inserted, f->inserted) << what;
        }
        // Anything left here is a change the reverse script lacks.
        EXPECT_TRUE(forward_list.empty()) << what;
        while (reverse) {
          change_record *next = reverse->link;
          free(reverse);
          reverse = next;
        }
      }
    }
  }
}

struct expected_change {
  lin line0, line1, deleted, inserted;
};

TEST_F(DiffEngine, placement_of_changes) {
  // Where equal lines allow several places, the lowest is expected: {1, 2, 1, 3} against {1, 2, 1,
  // 2, 1, 3} inserts the pair 2, 1 at 3, just before the final 3. Lining up with a change on the
  // other side takes precedence, so in the last case the deleted 1 sits at 1 beside the inserted
  // 7, making one record instead of two.
  struct {
    char const *name;
    sequence a, b;
    bool use_minimal;
    std::vector<expected_change> want;
  } const cases[] = {
      {"identical", {1, 2, 3}, {1, 2, 3}, false, {}},
      {"old side empty", {}, {1, 2, 3}, false, {{0, 0, 0, 3}}},
      {"new side empty", {1, 2, 3}, {}, false, {{0, 0, 3, 0}}},
      {"duplicate inserted after its twin", {1, 2, 3}, {1, 2, 2, 3}, false, {{2, 2, 0, 1}}},
      {"duplicate deleted after its twin", {1, 2, 2, 2, 3}, {1, 2, 3}, false, {{2, 2, 2, 0}}},
      {"repeated pair inserted as far down as it goes",
       {1, 2, 1, 3},
       {1, 2, 1, 2, 1, 3},
       false,
       {{3, 3, 0, 2}}},
      {"unmatched line discarded before the search", {1, 2, 3}, {1, 4, 3}, false, {{1, 1, 1, 1}}},
      {"unmatched line found by the minimal search", {1, 2, 3}, {1, 4, 3}, true, {{1, 1, 1, 1}}},
      {"deletion lines up with the other side's insertion",
       {5, 1, 1, 1, 6},
       {5, 7, 1, 1, 6},
       true,
       {{1, 1, 1, 1}}},
  };
  for (auto const &c : cases) {
    compare_options options;
    options.minimal = c.use_minimal;
    class_pair p(c.a, c.b, options);
    p.run();
    std::vector<expected_change> got;
    for (change_record const *r = p.script; r; r = r->link)
      got.push_back({r->line0, r->line1, r->deleted, r->inserted});
    // The loop below indexes both lists by got's size, so a mismatch must end the test here.
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (size_t k = 0; k < got.size(); k++) {
      EXPECT_EQ(got[k].line0, c.want[k].line0) << c.name;
      EXPECT_EQ(got[k].line1, c.want[k].line1) << c.name;
      EXPECT_EQ(got[k].deleted, c.want[k].deleted) << c.name;
      EXPECT_EQ(got[k].inserted, c.want[k].inserted) << c.name;
    }
  }
}

TEST_F(DiffEngine, sliding_merges_runs_and_lines_them_up) {
  struct {
    char const *name;
    sequence a, b;
    std::vector<char> flags0, flags1;  // before sliding
    std::vector<char> want0, want1;    // after
  } const cases[] = {
      {"run slides down over an equal line into the next run",
       {9, 1, 1, 2, 8},
       {9, 1, 8},
       {0, 1, 0, 1, 0},
       {0, 0, 0},
       {0, 0, 1, 1, 0},
       {0, 0, 0}},
      {"run slides up to meet the other side's change",
       {9, 1, 1, 1, 8},
       {9, 7, 1, 1, 8},
       {0, 0, 0, 1, 0},
       {0, 1, 0, 0, 0},
       {0, 1, 0, 0, 0},
       {0, 1, 0, 0, 0}},
      {"run without an equal neighbour stays",
       {9, 1, 2, 8},
       {9, 2, 8},
       {0, 1, 0, 0},
       {0, 0, 0},
       {0, 1, 0, 0},
       {0, 0, 0}},
      {"run at the top slides to the bottom of its equal lines",
       {1, 1, 1, 8},
       {1, 1, 8},
       {1, 0, 0, 0},
       {0, 0, 0},
       {0, 0, 1, 0},
       {0, 0, 0}},
  };
  for (auto const &c : cases) {
    class_pair p(c.a, c.b);
    // Each flag list must be as long as its sequence; a longer one would overwrite the guard byte
    // behind it.
    std::copy(c.flags0.begin(), c.flags0.end(), p.sides[0].change_flags);
    std::copy(c.flags1.begin(), c.flags1.end(), p.sides[1].change_flags);
    shift_boundaries(p.sides);
    EXPECT_EQ(p.flags(0), c.want0) << c.name;
    EXPECT_EQ(p.flags(1), c.want1) << c.name;
    // The script is built from the slid flags, which shows that sliding kept them a valid
    // description of the difference.
    p.script = build_script(p.sides);
    expect_applies(p, c.name);
  }
}

TEST_F(DiffEngine, cost_limit_follows_the_diagonal_count) {
  // The limit doubles for each division by 4 that brings kept0 + kept1 + 3 to zero, with a floor
  // of 256. For 1000 and 1000, 2003 takes 6 divisions, giving 64, which is raised to 256.
  struct {
    lin kept0, kept1, want;
  } const cases[] = {
      {0, 0, 256},
      {1000, 1000, 256},
      {40000, 40000, 512},       // 80003 diagonals: 9 divisions by 4
      {1000000, 1000000, 2048},  // 2000003: 11 divisions
  };
  for (auto const &c : cases) {
    input_file sides[2] = {};
    sides[0].kept_count = c.kept0;
    sides[1].kept_count = c.kept1;
    search_context ctx;
    compare_options const options;
    init_search_context(&ctx, sides, &options);
    EXPECT_EQ(ctx.cost_limit, c.want) << c.kept0;
    // The pointer sits inside the table so that negative diagonals can index it. Both directions
    // share one table, the second stretch starting kept0 + kept1 + 3 entries later: for 1000 and
    // 1000 the offsets are 1001 and 3004.
    EXPECT_EQ(ctx.forward_reach - ctx.table, c.kept1 + 1);
    EXPECT_EQ(ctx.backward_reach - ctx.table, c.kept0 + c.kept1 + 3 + c.kept1 + 1);
    free_search_context(&ctx);
  }
}

// Ugly files through the whole line stage and engine: side 1's middle
// lines must come out of side 0's and the script.
TEST_F(DiffEngine, ugly_inputs_give_scripts_that_apply) {
  std::string big_line(1 << 20, 'x');
  std::string empties(5000, '\n');
  // The NUL case passes its length of 8 explicitly, because a string built from the bare literal
  // would end at the first NUL.
  struct {
    char const *name;
    std::string a, b;
    bool as_text;
  } const cases[] = {
      {"NUL bytes as text", std::string("a\0b\nc\n\0\n", 8), std::string("a\0b\n\0\nd\n", 8), true},
      {"CR-only lines", "one\rtwo\rthree\r", "one\rtwo\rfour\r", false},
      {"no final newline on one side", "a\nb\nc", "a\nb\nc\n", false},
      {"no final newline on both", "a\nb\nc", "a\nx\nc", false},
      {"a 1 MB line", "a\n" + big_line + "\nb\n", "a\n" + big_line + "y\nb\n", false},
      {"many empty lines", empties + "a\n" + empties, empties + "b\n" + empties + "\n", false},
      {"empty against empty lines", "", empties, false},
  };
  for (auto const &c : cases) {
    for (bool use_minimal : {false, true}) {
      compare_options options;
      options.text = c.as_text;
      options.minimal = use_minimal;
      loaded_pair p(c.a, c.b, options);
      ASSERT_FALSE(p.binary) << c.name;
      p.run_engine();
      expect_script_shape(p.script, p.sides[0].middle_lines, p.sides[1].middle_lines);
      EXPECT_EQ(apply_script(p.script, p.middle(0), p.middle(1)), p.middle(1)) << c.name;
      // Each pair differs, so a change must be found. The check above would also pass if both
      // middles were wrongly empty.
      EXPECT_NE(p.script, nullptr) << c.name;
    }
  }
}

}  // namespace
