// Words inside lines: where the word splitter cuts a text (at white space
// or by a pattern, empty matches and anchors included), the pieces that
// emphasis compares, and the word script on small sequences.
#include <gtest/gtest.h>

#include <regex.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/diff/compare_options.h"
#include "src/diff/output/words.h"

namespace {

// Copies each word out of its begin and end pointers into a string of its own, so the result stays
// valid after free_word_list. The list, and the text its words point into, must still be alive
// during the call. An empty list gives an empty vector.
std::vector<std::string> texts_of(word_list const &list) {
  std::vector<std::string> result;
  for (lin i = 0; i < list.count; i++) result.emplace_back(list.words[i].begin, list.words[i].end);
  return result;
}

// Splits TEXT at white space when PATTERN is null, otherwise into the pattern's matches. The
// strings are copied out before the list and the regex are freed, so the caller owns nothing but
// the vector.
std::vector<std::string> words_of(std::string const &text, char const *pattern = nullptr) {
  re_pattern_buffer regex = {};
  if (pattern) {
    // re_compile_pattern takes its syntax from a global setting. The old value is put back
    // straight after the compile, before the check, so later tests don't inherit the extended
    // syntax.
    reg_syntax_t saved = re_set_syntax(RE_SYNTAX_POSIX_EXTENDED);
    char const *complaint = re_compile_pattern(pattern, strlen(pattern), &regex);
    re_set_syntax(saved);
    EXPECT_EQ(complaint, nullptr) << pattern;
  }
  word_list list = {};
  split_words(text.data(), text.data() + text.size(), pattern ? &regex : nullptr, &list);
  std::vector<std::string> result = texts_of(list);
  free_word_list(&list);
  if (pattern) regfree(&regex);
  return result;
}

// The pattern rows pin the edge cases. "^ab" on "ab ab", newline, "ab" gives two words, because
// the second "ab" of the first line isn't at a line start. "X*" on "aXbXc" matches emptily at a, b
// and c; those matches yield no word, and the scan goes on to find both X's. A newline inside a
// bracket list still can't join two lines into one word.
TEST(DiffWordSplit, Cuts) {
  struct row {
    char const *name;
    std::string text;
    char const *pattern;
    std::vector<std::string> words;
  };
  std::vector<row> const rows = {
      {"white space of every kind", " a\tbb \n c\r\vd\f", nullptr, {"a", "bb", "c", "d"}},
      {"nothing but white space", " \t\n ", nullptr, {}},
      {"empty", "", nullptr, {}},
      {"a pattern's matches, the rest left out", "foo(bar, baz);", "[a-z]+",
       {"foo", "bar", "baz"}},
      {"every character", "ab c", ".", {"a", "b", " ", "c"}},
      {"a match never crosses a newline", "ab\ncd", "[a-z\n]+", {"ab", "cd"}},
      {"anchors hold at each line's start", "ab ab\nab", "^ab", {"ab", "ab"}},
      {"empty matches take no word and end nothing", "aXbXc", "X*", {"X", "X"}},
      {"a pattern that matches nothing", "abc", "z", {}},
  };
  for (row const &r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(words_of(r.text, r.pattern), r.words);
  }
}

// Unlike split_words, split_pieces leaves nothing out: joined in order, the pieces give back the
// line. In "f(a_1,  b)" the underscore and digit stay with their word, the two blanks form one
// piece, and each mark stands alone.
TEST(DiffWordSplit, PiecesCoverTheLine) {
  struct row {
    char const *name;
    std::string text;
    std::vector<std::string> pieces;
  };
  std::vector<row> const rows = {
      {"words, marks and white space", "f(a_1,  b)", {"f", "(", "a_1", ",", "  ", "b", ")"}},
      {"multibyte characters stay whole", "gr\xc3\xbc\xc3\x9f dich", {"gr\xc3\xbc\xc3\x9f", " ", "dich"}},
      {"marks one by one", "==>", {"=", "=", ">"}},
  };
  for (row const &r : rows) {
    SCOPED_TRACE(r.name);
    word_list list = {};
    split_pieces(r.text.data(), r.text.data() + r.text.size(), &list);
    EXPECT_EQ(texts_of(list), r.pieces);
    free_word_list(&list);
  }
}

// The script as "-old+new@index" items, for short comparisons.
std::string script_of(std::string const &a, std::string const &b) {
  // The words in both lists point into A and B, so the strings must outlive the loop below.
  word_list lists[2] = {};
  split_words(a.data(), a.data() + a.size(), nullptr, &lists[0]);
  split_words(b.data(), b.data() + b.size(), nullptr, &lists[1]);
  compare_options options;
  change_record *script = compare_words(&lists[0], &lists[1], &options);
  std::string result;
  // The line0 and line1 fields hold word indexes from 0 here. Replacing "brown" by "red" after two
  // equal words gives "@2,2 -brown +red;". A pure insertion or deletion still prints both
  // positions, and equal texts leave the string empty.
  for (change_record *e = script; e; e = e->link) {
    // Appended piece by piece: a literal plus a temporary string trips a
    // false overlap warning of the optimiser.
    result += '@';
    result += std::to_string(e->line0);
    result += ',';
    result += std::to_string(e->line1);
    for (lin k = 0; k < e->deleted; k++)
      result += " -" + std::string(lists[0].words[e->line0 + k].begin, lists[0].words[e->line0 + k].end);
    for (lin k = 0; k < e->inserted; k++)
      result += " +" + std::string(lists[1].words[e->line1 + k].begin, lists[1].words[e->line1 + k].end);
    result += ";";
  }
  free_script(script);
  free_word_list(&lists[0]);
  free_word_list(&lists[1]);
  return result;
}

// Positions count words, not bytes: deleting b from "a b c" is "@1,1 -b;". Doubling the blank
// between two words gives no change, since the white space belongs to neither word.
TEST(DiffWordScript, SmallSequences) {
  EXPECT_EQ(script_of("the quick brown fox", "the quick red fox"), "@2,2 -brown +red;");
  EXPECT_EQ(script_of("a b c", "a c"), "@1,1 -b;");
  EXPECT_EQ(script_of("a c", "a b c"), "@1,1 +b;");
  EXPECT_EQ(script_of("", "x y"), "@0,0 +x +y;");
  EXPECT_EQ(script_of("x y", ""), "@0,0 -x -y;");
  EXPECT_EQ(script_of("same words", "same  words"), "");
  // Words are equal in all their bytes: a prefix is another word.
  EXPECT_EQ(script_of("ab x", "abc x"), "@0,0 -ab +abc;");
}

}  // namespace
