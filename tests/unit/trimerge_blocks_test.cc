// trimerge's parser of diff's normal output and its three-way block
// builder, on hand-written diff outputs and on generated consistent pairs
// checked line by line against the files they describe.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "src/trimerge/settings.h"
#include "src/trimerge/trimerge.h"
#include "tests/support/trimerge_blocks_check.h"

namespace {

// Kind letter, the three ranges, then each file's lines joined by "|".
std::string describe(three_way_block const *blocks) {
  std::string out;
  for (three_way_block const *b = blocks; b; b = b->next) {
    // The kind is used as an index, so its values must run from 0 to 3 in this order: A when all
    // three differ, X when file 0 alone differs, Y when file 1 alone does, Z when the common file
    // is the odd one out.
    out += "AXYZ"[b->kind];
    for (int f = 0; f < 3; f++) {
      out += ' ';
      out += std::to_string(b->ranges[f][RANGE_START]);
      out += '-';
      out += std::to_string(b->ranges[f][RANGE_END]);
    }
    for (int f = 0; f < 3; f++) {
      out += " [";
      // Ranges include both ends, so an empty one ends just before it starts: 3-2 gives a count of
      // 0 and prints as [].
      lin count = b->ranges[f][RANGE_END] - b->ranges[f][RANGE_START] + 1;
      for (lin i = 0; i < count; i++) {
        if (i) out += "|";
        // A line the builder left unset shows up as a readable mismatch instead of a crash. The
        // length counts the newline, which is why the expected texts contain it.
        out += b->lines[f][i] ? std::string(b->lines[f][i], b->lengths[f][i]) : "(null)";
      }
      out += "]";
    }
    out += "\n";
  }
  return out;
}

// A line such as "c3\n".
std::string numbered_line(char letter, unsigned n) {
  std::string line(1, letter);
  line += std::to_string(n);
  line += '\n';
  return line;
}

// Parses one diff output kept alive in *TEXT; fails the test unless it parses.
two_way_block *parse_ok(std::string const &text) {
  // ASSERT macros work only in functions returning void, so a bad status is recorded with EXPECT
  // and the caller still receives r.first.
  parse_result r = parse_diff_output(text.data(), text.data() + text.size(), false);
  EXPECT_EQ(r.status, PARSE_DONE) << text;
  return r.first;
}

struct block_case {
  char const *name;
  std::string diff0;  // diff of internal file 0 against the common file
  std::string diff1;  // diff of internal file 1 against the common file
  std::string want;   // describe() of the blocks
};

TEST(TrimergeBlocks, Merging) {
  block_case const cases[] = {
      {"both outputs empty", "", "", ""},
      {"touching changes merge into one block", "5c5\n< a\n---\n> 5\n", "6c6\n< b\n---\n> 6\n",
       "A 5-6 5-6 5-6 [a\n|6\n] [5\n|b\n] [5\n|6\n]\n"},
      {"separate changes stay apart, the unchanged file placed by offset",
       "2,4c2,3\n< p\n< q\n< r\n---\n> 2\n> 3\n", "5c5\n< s\n---\n> 5\n",
       "X 2-4 2-3 2-3 [p\n|q\n|r\n] [2\n|3\n] [2\n|3\n]\n"
       "Y 6-6 5-5 5-5 [5\n] [s\n] [5\n]\n"},
      {"the same replacement on both sides", "7c7\n< n\n---\n> 7\n", "7c7\n< n\n---\n> 7\n",
       "Z 7-7 7-7 7-7 [n\n] [n\n] [7\n]\n"},
      {"the same insertion on both sides", "8d7\n< n\n", "8d7\n< n\n",
       "Z 8-8 8-8 8-7 [n\n] [n\n] []\n"},
      {"different replacements", "7c7\n< m\n---\n> 7\n", "7c7\n< y\n---\n> 7\n",
       "A 7-7 7-7 7-7 [m\n] [y\n] [7\n]\n"},
      {"replacements of different lengths", "7c7\n< m\n---\n> 7\n", "7c7,8\n< m\n---\n> 7\n> 8\n",
       "A 7-8 7-7 7-8 [m\n|8\n] [m\n] [7\n|8\n]\n"},
      {"lines only one side has", "", "3,4d2\n< 3\n< 4\n", "Y 3-2 3-4 3-2 [] [3\n|4\n] []\n"},
      {"an insertion on one side shifts that side in the next block", "3,4c3\n< a\n< b\n---\n> 3\n",
       "2,3d1\n< x\n< y\n", "Y 2-1 2-3 2-1 [] [x\n|y\n] []\nX 3-4 5-5 3-3 [a\n|b\n] [3\n] [3\n]\n"},
      {"insertion at the top touches a change of line 1", "0a1\n> 1\n", "1d0\n< t\n",
       "A 1-0 1-2 1-1 [] [t\n|1\n] [1\n]\n"},
      {"a region that grows through both threads", "2c2\n< a\n---\n> 2\n4c4\n< b\n---\n> 4\n",
       "3c3\n< c\n---\n> 3\n5c5\n< d\n---\n> 5\n",
       "A 2-5 2-5 2-5 [a\n|3\n|b\n|5\n] [2\n|c\n|4\n|d\n] [2\n|3\n|4\n|5\n]\n"},
      {"a file growing before a later block shifts its range", "1a2,3\n> 2\n> 3\n",
       "9c9\n< n\n---\n> 9\n",
       "X 2-1 2-3 2-3 [] [2\n|3\n] [2\n|3\n]\nY 7-7 9-9 9-9 [9\n] [n\n] [9\n]\n"},
  };
  for (auto const &c : cases) {
    two_way_block *t0 = parse_ok(c.diff0);
    two_way_block *t1 = parse_ok(c.diff1);
    bool failed;
    three_way_block *blocks = build_3way_blocks(t0, t1, &failed);
    // The flag has to be checked separately, because two empty diffs also give a null list,
    // without any failure.
    EXPECT_FALSE(failed) << c.name;
    EXPECT_EQ(describe(blocks), c.want) << c.name;
    free_three_way_blocks(blocks);
  }
}

TEST(TrimergeBlocks, DisagreementAboutTheCommonFileFails) {
  std::string d0 = "3c3\n< a\n---\n> 3\n";
  std::string d1 = "3c3\n< b\n---\n> three\n";
  bool failed;
  EXPECT_EQ(build_3way_blocks(parse_ok(d0), parse_ok(d1), &failed), nullptr);
  EXPECT_TRUE(failed);
}

// The offset counts from the start of the whole text. In "1d0\n< a\nOnly in x\n" the first hunk
// takes 4 + 4 bytes, so the rejected text starts at 8.
struct parse_case {
  char const *name;
  std::string text;
  parse_status want;
  size_t where = 0;  // with PARSE_NOT_A_HUNK: offset of the text shown
};

// Numbers are checked between hunks as well as within one. In the row with disagreeing gaps, 1c1
// followed by 5c6 leaves three unchanged lines on one side and four on the other. The huge count
// must fail at the first absent line, not on an attempt to hold that many lines.
TEST(TrimergeParse, Grammar) {
  parse_case const cases[] = {
      {"plain change", "5,7c8\n< a\n< b\n< c\n---\n> d\n", PARSE_DONE},
      {"blanks around the parts", " 5 ,7\t c 8 \n< a\n< b\n< c\n---\n> d\n", PARSE_DONE},
      {"blank after the comma", "5, 7c8\n< a\n< b\n< c\n---\n> d\n", PARSE_NOT_A_HUNK, 0},
      {"text after the command", "5c8x\n< a\n---\n> d\n", PARSE_NOT_A_HUNK, 3},
      {"not a hunk at all", "Binary files a and b differ\n", PARSE_NOT_A_HUNK, 0},
      {"second hunk not a hunk", "1d0\n< a\nOnly in x\n", PARSE_NOT_A_HUNK, 8},
      {"unknown letter", "5x8\n", PARSE_NOT_A_HUNK, 0},
      {"tab after the flag", "5c8\n<\ta\n---\n> d\n", PARSE_BAD_LINE_CHARS},
      {"wrong flag", "5c8\n> a\n---\n> d\n", PARSE_BAD_LINE_CHARS},
      {"output ends inside a hunk", "5,6c8\n< a\n", PARSE_BAD_LINE_CHARS},
      {"output ends before the separator", "5c8\n< a\n", PARSE_BAD_SEPARATOR},
      {"bad separator", "5c8\n< a\n--\n> d\n", PARSE_BAD_SEPARATOR},
      {"line without newline at the very end", "5c8\n< a\n---\n> d", PARSE_BAD_LINE_CHARS},
      {"number too large", "99999999999999999999c1\n< a\n---\n> b\n", PARSE_BAD_NUMBERS},
      {"reversed range", "5,3c1\n< a\n---\n> b\n", PARSE_BAD_NUMBERS},
      {"add with two numbers on the empty side", "3,4a5\n> b\n", PARSE_BAD_NUMBERS},
      {"change of line 0", "0c1\n< a\n---\n> b\n", PARSE_BAD_NUMBERS},
      {"hunks out of order", "5c5\n< a\n---\n> b\n3c3\n< a\n---\n> b\n", PARSE_BAD_NUMBERS},
      {"gaps that do not agree", "1c1\n< a\n---\n> b\n5c6\n< a\n---\n> b\n", PARSE_BAD_NUMBERS},
      {"huge count with little output", "1,1000000000000000d0\n< a\n", PARSE_BAD_LINE_CHARS},
  };
  for (auto const &c : cases) {
    parse_result r = parse_diff_output(c.text.data(), c.text.data() + c.text.size(), false);
    EXPECT_EQ(r.status, c.want) << c.name;
    // Runs for every status, so after a failed parse r.first must still be something the free
    // function accepts.
    free_two_way_list(r.first);
    if (c.want == PARSE_NOT_A_HUNK) {
      EXPECT_EQ(r.where - c.text.data(), c.where) << c.name;
    }
  }
}

// The last argument decides what becomes of a line marked as having no newline. With false the
// line stays "a"; with true it becomes "a\n" and a warning goes to standard error.
TEST(TrimergeParse, LineWithoutNewline) {
  std::string text = "2c2\n< a\n\\ No newline at end of file\n---\n> b\n";
  parse_result plain = parse_diff_output(text.data(), text.data() + text.size(), false);
  ASSERT_EQ(plain.status, PARSE_DONE);
  EXPECT_EQ(std::string(plain.first->lines[0][0], plain.first->lengths[0][0]), "a");
  EXPECT_EQ(std::string(plain.first->lines[1][0], plain.first->lengths[1][0]), "b\n");

  // Capturing starts after the first parse, so the warning found below comes from the second one.
  testing::internal::CaptureStderr();
  parse_result ed = parse_diff_output(text.data(), text.data() + text.size(), true);
  std::string err = testing::internal::GetCapturedStderr();
  ASSERT_EQ(ed.status, PARSE_DONE);
  EXPECT_EQ(std::string(ed.first->lines[0][0], ed.first->lengths[0][0]), "a\n");
  // Only the end of the message is matched; what stands before the colon is left open.
  EXPECT_NE(err.find(": No newline at end of file\n"), std::string::npos) << err;
  free_two_way_list(plain.first);
  free_two_way_list(ed.first);
}

// Random common files and two independent sets of replacements, made into
// consistent diff outputs without any diff, then checked line by line.
TEST(TrimergeBlocks, GeneratedPairsCoverEveryLineOnce) {
  // The fixed seed, used without a library distribution, gives the same rounds on every run and
  // platform.
  std::mt19937 rng(12);
  for (int round = 0; round < 3000; round++) {
    int n = rng() % 12;
    text_lines files[3];
    // Only four different texts exist, so common files often repeat lines.
    for (int i = 0; i < n; i++) files[FILEC].push_back(numbered_line('c', rng() % 4));
    if (n && rng() % 4 == 0) files[FILEC].back().pop_back();  // no final newline
    std::string outputs[2];
    for (int d = 0; d < 2; d++) {
      std::vector<replacement> reps;
      lin at = 1;
      // Position n + 1 is allowed: it stands for an insertion after the last line, and is the only
      // position in an empty common file.
      while (at <= n + 1) {
        at += rng() % 4;
        if (at > n + 1) break;
        replacement r;
        r.at = at;
        r.count = rng() % 3;
        if (r.at + r.count - 1 > n) r.count = n + 1 - r.at;
        int added = rng() % 3;
        // File 0 gets lines starting with "a" and file 1 lines starting with "b", so the two sides
        // never add the same text, though both may delete the same lines.
        for (int k = 0; k < added; k++) r.new_lines.push_back(numbered_line("ab"[d], rng() % 3));
        // Nothing may follow a line without newline.
        if (r.at + r.count - 1 == n && !r.new_lines.empty() && rng() % 3 == 0)
          r.new_lines.back().pop_back();
        if (r.at + r.count - 1 < n || (n && files[FILEC].back().back() == '\n')) {
          for (auto const &l : r.new_lines)
            if (l.back() != '\n') r.new_lines.clear();
        }
        reps.push_back(r);
        // Leave at least one unchanged line between hunks, as diff does.
        at = r.at + r.count + 1;
      }
      // The diff text is returned, while files[d] receives the changed file that check_blocks
      // later compares with the blocks.
      outputs[d] = normal_diff_of(files[FILEC], reps, &files[d]);
    }
    two_way_block *t0 = parse_ok(outputs[0]);
    two_way_block *t1 = parse_ok(outputs[1]);
    bool failed;
    three_way_block *blocks = build_3way_blocks(t0, t1, &failed);
    // Both diffs are printed on failure, so a failing round can be turned into a row of the
    // hand-written cases.
    ASSERT_FALSE(failed) << outputs[0] << "--\n" << outputs[1];
    EXPECT_EQ(check_blocks(blocks, files), "") << outputs[0] << "--\n" << outputs[1];
    free_three_way_blocks(blocks);
  }
}

}  // namespace
