// The line stage that feeds the engine, against a slow literal reference:
// text preparation, the common prefix and suffix, retained and trailing
// lines, the per-mode hash with its bucket rule, class numbering and the
// line comparison, on seeded random texts under random settings.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <vector>

#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/lines/line_hash.h"
#include "src/diff/lines/lines.h"
#include "src/diff/test_hooks.h"
#include "tests/unit/diff_pair_fixture.h"

namespace {

// Works out the tables of the line stage in plain, slow code and compares them entry by entry with
// those of a loaded_pair built from the same texts and options. reference_line_stage prepares the
// texts, cuts off the common prefix and suffix, and gives each middle line a class. Two lines
// share a class when reference_contribution, in place of a hash, agrees and reference_lines_differ
// finds no difference. The tests change globals such as the class width, the threading limit and
// the hash key, which the fixture or a small guard object puts back.
typedef unsigned char byte;

// A newline counts as space here, so loops that must stay within the line test for it separately.
// The argument is an unsigned byte because isspace is undefined for negative values.
bool is_space(byte c) { return isspace(c) != 0; }
byte lower(byte c) { return static_cast<byte>(tolower(c)); }
bool ed_style(output_style_value style) { return style == STYLE_ED || style == STYLE_FORWARD_ED; }

// ---------------------------------------------------------------- comparing lines

bool blank_to_newline(byte const *p) {
  // The text must end in a newline, which is what stops the scan. An empty rest counts as blank.
  while (*p != '\n') {
    if (!is_space(*p)) return false;
    p++;
  }
  return true;
}

// Walks both lines in step and applies the white space mode only where two bytes differ. Both
// lines must end in a newline.
bool reference_lines_differ(compare_options const &o, char const *line_a, char const *line_b) {
  byte const *a = reinterpret_cast<byte const *>(line_a);
  byte const *b = reinterpret_cast<byte const *>(line_b);
  byte const *p1 = a, *p2 = b;
  uint64_t column = 0;
  for (;;) {
    // From here p1 and p2 point one past the bytes held in c1 and c2, so p1[-1] is c1 and p1[-2]
    // the byte before it.
    byte c1 = *p1++, c2 = *p2++;
    if (c1 != c2) {
      bool restart = false;
      switch (o.white_space) {
        case WS_ALL:
          while (c1 != '\n' && is_space(c1)) c1 = *p1++;
          while (c2 != '\n' && is_space(c2)) c2 = *p2++;
          break;
        case WS_CHANGE:
          // A run of blanks becomes one space, or the newline itself if it reaches the end of the
          // line. So "a  " and "a" are alike: the first side's run turns into the newline the
          // second side already has.
          if (c1 != '\n' && is_space(c1)) {
            while (*p1 != '\n' && is_space(*p1)) p1++;
            if (*p1 == '\n')
              c1 = *p1++;
            else
              c1 = ' ';
          }
          if (c2 != '\n' && is_space(c2)) {
            while (*p2 != '\n' && is_space(*p2)) p2++;
            if (*p2 == '\n')
              c2 = *p2++;
            else
              c2 = ' ';
          }
          if (c1 != c2) {
            // The byte before was an equal blank on both sides and one side's run goes on. For "a
            // \tb" against "a b" the tab becomes a space while the other side holds b; stepping
            // that side back and reading again pairs b with b. The length test keeps the look back
            // inside the line.
            if (c2 == ' ' && c1 != '\n' && p1 - a > 1 && is_space(p1[-2])) {
              p1--;
              restart = true;
            } else if (c1 == ' ' && c2 != '\n' && p2 - b > 1 && is_space(p2[-2])) {
              p2--;
              restart = true;
            }
          }
          break;
        case WS_TRAILING:
        case WS_TAB_EXPANSION_AND_TRAILING:
          // If nothing but blanks is left on both sides, the lines are alike however long the two
          // tails are.
          if (is_space(c1) && is_space(c2) && (c1 == '\n' || blank_to_newline(p1)) &&
              (c2 == '\n' || blank_to_newline(p2)))
            return false;
          if (o.white_space == WS_TRAILING) break;
          [[fallthrough]];
        case WS_TAB_EXPANSION:
          // A space against a tab: both runs are measured in columns and must end at the same one.
          // With tab size 8 after one letter, a tab goes from column 1 to 8, and so do seven
          // spaces.
          if ((c1 == ' ' && c2 == '\t') || (c1 == '\t' && c2 == ' ')) {
            uint64_t col1 = column, col2 = column;
            for (; c1 == ' ' || c1 == '\t'; c1 = *p1++)
              col1 = c1 == ' ' ? col1 + 1 : col1 + o.tabsize - col1 % o.tabsize;
            for (; c2 == ' ' || c2 == '\t'; c2 = *p2++)
              col2 = c2 == ' ' ? col2 + 1 : col2 + o.tabsize - col2 % o.tabsize;
            if (col1 != col2) return true;
            column = col1;
          }
          break;
        case WS_EXACT:
          break;
      }
      if (restart) continue;
      // Case is folded after the white space step, which may have replaced either byte.
      if (o.ignore_case) c1 = lower(c1), c2 = lower(c2);
      if (c1 != c2) return true;
    }
    // Both bytes are equal at this point, so one newline means both lines have ended.
    if (c1 == '\n') return false;
    // Every byte but a tab counts as one column here, backspace and carriage return included,
    // unlike in the hash below.
    column = c1 == '\t' ? column + o.tabsize - column % o.tabsize : column + 1;
  }
}

// ---------------------------------------------------------------- hashing

// The bytes a line contributes to its hash under the settings. The hash is
// keyed at random, so the reference takes lines alike exactly when these
// agree: a well-mixed hash of them collides only by chance.
std::string reference_contribution(compare_options const &o, byte const *p) {
  std::string h;
  auto add = [&h, &o](byte c) {
    if (o.ignore_case) c = lower(c);
    h += static_cast<char>(c);
  };
  switch (o.white_space) {
    case WS_EXACT:
      for (; *p != '\n'; p++) add(*p);
      break;
    case WS_ALL:
      for (; *p != '\n'; p++)
        if (!is_space(*p)) add(*p);
      break;
    case WS_CHANGE:
      // A run of blanks adds one space if more text follows and nothing at the end of the line: "a
      // b " adds "a b". Leading blanks still add one space.
      while (*p != '\n') {
        if (is_space(*p)) {
          byte const *q = p;
          while (*q != '\n' && is_space(*q)) q++;
          if (*q != '\n') add(' ');
          p = q;
        } else {
          add(*p++);
        }
      }
      break;
    default: {
      // The three modes left differ in two choices: dropping trailing blanks, which plain tab
      // expansion does not do, and expanding tabs, which the trailing mode does not do.
      bool trailing = o.white_space != WS_TAB_EXPANSION;
      bool expand = o.white_space != WS_TRAILING;
      uint64_t column = 0;
      for (; *p != '\n'; p++) {
        // Tested before any tab is expanded, so trailing blanks add nothing to the hash.
        if (trailing && is_space(*p) && blank_to_newline(p)) break;
        if (!expand) {
          add(*p);
        } else if (*p == '\b') {
          add(*p);
          // The column is unsigned and must not go below 0.
          if (column != 0) column--;
        } else if (*p == '\t') {
          // With tab size 8, a tab at column 3 adds 5 spaces.
          uint64_t n = o.tabsize - column % o.tabsize;
          for (uint64_t k = 0; k < n; k++) add(' ');
          // A sum that wraps around starts again at column 0.
          column = column + n < column ? 0 : column + n;
        } else if (*p == '\r') {
          add(*p);
          // Later tabs are measured from the left edge again, so in "ab\r\tc" the tab adds 8
          // spaces at tab size 8.
          column = 0;
        } else {
          add(*p);
          column++;
        }
      }
    }
  }
  return h;
}

// ---------------------------------------------------------------- the whole stage

struct reference_side {
  std::string data;  // prepared: final newline, CRs stripped
  bool missing_newline = false;
  size_t prefix_end = 0, suffix_begin = 0;
  // Lines are numbered from the first middle line, so base is 0 or negative: it is minus the
  // number of prefix lines whose starts are kept. valid is the number of the last entry in starts.
  lin prefix_lines = 0, base = 0, middle = 0, valid = 0;
  std::vector<size_t> starts;  // entries base .. valid, as offsets
  std::vector<lin> classes;
};

void reference_prepare(compare_options const &o, std::string const &text, reference_side &s) {
  s.data = text;
  s.missing_newline = !s.data.empty() && s.data.back() != '\n';
  // The newline is added before carriage returns are stripped, so a text ending in a bare "\r"
  // loses it too. An empty text stays empty.
  if (s.missing_newline) s.data += '\n';
  if (o.strip_trailing_cr) {
    std::string out;
    // One carriage return is removed from each line end: "\r\r\n" becomes "\r\n".
    for (size_t k = 0; k < s.data.size(); k++)
      if (!(s.data[k] == '\r' && k + 1 < s.data.size() && s.data[k + 1] == '\n')) out += s.data[k];
    s.data = out;
  }
}

// Holds the first line seen of a class; later lines are compared with that one and not with other
// members.
struct reference_class {
  std::string contribution;
  bool incomplete;
  std::string line;  // with its newline
};

void reference_line_stage(compare_options const &o, std::string const &a, std::string const &b,
                          bool same_file, reference_side r[2]) {
  reference_prepare(o, a, r[0]);
  if (same_file)
    r[1] = r[0];
  else
    reference_prepare(o, b, r[1]);
  std::string const &d0 = r[0].data, &d1 = r[1].data;
  size_t b0 = d0.size(), b1 = d1.size();

  // The prefix, byte by byte; past the end of either side nothing is equal.
  size_t p = 0;
  if (same_file) {
    // One file on both sides is equal to its end, without comparing.
    p = b0;
  } else {
    while (p < b0 && p < b1 && d0[p] == d1[p]) p++;
    if (!o.ed_like) {
      // The added newline is not part of the file. For "a" without a newline against "a\nb\n" the
      // scan runs to 2, past the real end of side 0 but not of side 1, so it steps back to 1 and
      // the two first lines stay in the middle.
      size_t e0 = b0 - r[0].missing_newline, e1 = b1 - r[1].missing_newline;
      if ((p > e0) != (p > e1)) p--;
    }
  }
  for (lin counter = o.horizon_lines;;) {
    if (p == 0) break;
    if (d0[p - 1] == '\n') {
      if (counter == 0) break;
      counter--;
    }
    p--;
  }
  r[0].prefix_end = r[1].prefix_end = p;

  // The suffix.
  if (o.ed_like || r[0].missing_newline == r[1].missing_newline) {
    // A common suffix is sought only if both texts end the same way, or for ed styles, where a
    // missing newline is not kept apart.
    size_t q0 = b0, q1 = b1;
    // Keeps the suffix from running into the prefix on the shorter side. With sizes 10 and 7 and a
    // prefix of 4, side 0 stops at 7, which is where side 1 reaches 4.
    size_t limit = p + (b0 > b1 ? b0 - b1 : 0);
    while (q0 > limit && d0[q0 - 1] == d1[q1 - 1]) q0--, q1--;
    bool at_start = (q0 == 0 || d0[q0 - 1] == '\n') && (q1 == 0 || d1[q1 - 1] == '\n');
    // Gives horizon_lines whole lines back to the middle, and one more if the suffix began inside
    // a line on either side. The suffix is equally long on both sides, so reaching the end of side
    // 0 means reaching it on side 1 too.
    for (lin k = o.horizon_lines + !at_start; k > 0 && q0 != b0; k--) {
      while (d0[q0] != '\n') q0++, q1++;
      q0++, q1++;
    }
    r[0].suffix_begin = q0;
    r[1].suffix_begin = q1;
  } else {
    r[0].suffix_begin = b0;
    r[1].suffix_begin = b1;
  }

  // Prefix lines: all of them, or the last CONTEXT when only those can print.
  std::vector<size_t> prefix_starts;
  for (size_t k = 0; k < p; k++)
    if (k == 0 || d0[k - 1] == '\n') prefix_starts.push_back(k);
  lin count = prefix_starts.size();
  // Keeping just the last few starts needs all four conditions: function lines, for one, may be
  // looked for anywhere in the prefix. Otherwise every prefix line is kept.
  bool ring = o.only_hunks_shown && !o.function_lines && o.context < INT64_MAX / 4 &&
              uint64_t(o.context) < b0;
  lin retained = ring ? std::min(o.context, count) : count;
  for (int f = 0; f < 2; f++) {
    r[f].prefix_lines = count;
    r[f].base = -retained;
    // The prefix is the same text on both sides, so one list of offsets serves both.
    r[f].starts.assign(prefix_starts.end() - retained, prefix_starts.end());
  }

  // Middle lines and their classes, then the trailing lines.
  std::vector<reference_class> classes(1);
  // Side 0 goes first and the classes are shared, so numbers follow the first appearance over both
  // sides. Changing this order would change every number compared later.
  for (int f = 0; f < 2; f++) {
    reference_side &s = r[f];
    size_t end = s.data.size();
    size_t q = s.prefix_end;
    while (q < s.suffix_begin) {
      // Always finds a newline, because preparation ended the text with one.
      size_t nl = s.data.find('\n', q);
      std::string line = s.data.substr(q, nl + 1 - q);
      std::string h = reference_contribution(o, reinterpret_cast<byte const *>(line.c_str()));
      // A last line without its newline gets a class of its own only in modes where trailing white
      // space counts; the others ignore the difference.
      bool incomplete = nl + 1 == end && s.missing_newline && !o.ed_like &&
                        (o.white_space == WS_EXACT || o.white_space == WS_TAB_EXPANSION);
      // 0 means none found, which is free because entry 0 of the classes is never used for a line.
      lin found = 0;
      // Newest first, as a bucket's chain holds them.
      for (lin k = lin(classes.size()) - 1; k > 0 && !found; k--) {
        reference_class const &c = classes[k];
        if (c.contribution != h || c.incomplete != incomplete) continue;
        // Lines of equal length may match byte for byte, or by comparison if some difference is
        // ignored. Lines of different length can match only when white space is ignored, since
        // folding case keeps the length.
        if (c.line.size() == line.size()) {
          if (c.line == line || ((o.white_space != WS_EXACT || o.ignore_case) &&
                                 !reference_lines_differ(o, c.line.c_str(), line.c_str())))
            found = k;
        } else if (o.white_space != WS_EXACT &&
                   !reference_lines_differ(o, c.line.c_str(), line.c_str())) {
          found = k;
        }
      }
      if (!found) {
        found = classes.size();
        classes.push_back({h, incomplete, line});
      }
      s.starts.push_back(q);
      s.classes.push_back(found);
      q = nl + 1;
    }
    s.middle = s.classes.size();
    for (lin j = 0;; j++) {
      s.starts.push_back(q);
      if (q == end) {
        // The last entry steps back over the added newline, so the length of the last line, taken
        // from two neighbouring starts, does not include it.
        if (s.missing_newline && !o.ed_like) s.starts.back()--;
        break;
      }
      // The entry at j ends line j - 1, so a context of 2 stores three entries, enough for two
      // whole lines.
      if (j == o.context && o.only_hunks_shown) break;
      q = s.data.find('\n', q) + 1;
    }
    // With 3 prefix, 4 middle and 2 trailing lines there are 10 entries, numbered -3 to 6, so
    // valid is 6.
    s.valid = s.starts.size() - retained - 1;
  }
  // The count includes the unused entry 0. It follows the middle lines' classes, so loops up to
  // the middle count never read it as a class.
  r[0].classes.push_back(classes.size());  // the class count, last
}

// ---------------------------------------------------------------- inputs

std::string random_line(std::mt19937_64 &rng) {
  static char const *const pieces[] = {"a",  "A",  "b",  "B",   " ",    "  ", "\t",    " \t",
                                       "\b", "\r", "\v", "x y", "\t\t", "ab", "  \t ", "\f"};
  std::string line;
  // Up to five pieces, and none at all for an empty line.
  for (size_t k = rng() % 6; k > 0; k--) line += pieces[rng() % (sizeof pieces / sizeof *pieces)];
  return line;
}

std::string random_text(std::mt19937_64 &rng, std::vector<std::string> const &vocabulary) {
  std::string text;
  // Now and then more lines than one hashing batch holds.
  size_t lines = rng() % 4 ? rng() % 14 : rng() % 150;
  for (size_t k = lines; k > 0; k--) text += vocabulary[rng() % vocabulary.size()] + "\n";
  // Leaves the last line without its newline in about a third of the texts.
  if (rng() % 3 == 0 && !text.empty()) text.pop_back();
  // Adds a last line without a newline, or lengthens the one whose newline was just removed.
  if (rng() % 5 == 0) text += vocabulary[rng() % vocabulary.size()];
  return text;
}

// Side 1: side 0 with a few lines replaced, added or dropped, so that the
// two share a prefix and a suffix.
std::string edited(std::mt19937_64 &rng, std::string const &text,
                   std::vector<std::string> const &vocabulary) {
  std::string out;
  size_t from = 0;
  while (from < text.size()) {
    size_t nl = text.find('\n', from);
    std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    bool newline = nl != std::string::npos;
    from = newline ? nl + 1 : text.size();
    // 0 drops the line with its newline, 1 replaces it, 2 puts a new line before it, and the rest
    // keep it.
    unsigned roll = rng() % 10;
    if (roll == 0) continue;
    if (roll == 1) line = vocabulary[rng() % vocabulary.size()];
    if (roll == 2) out += vocabulary[rng() % vocabulary.size()] + "\n";
    out += line;
    if (newline) out += "\n";
  }
  // Changes at the very end, so that the two sides can also differ in their final newline.
  if (rng() % 6 == 0) out += rng() % 2 ? "\n" : "z";
  if (rng() % 6 == 0 && !out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class DiffLineStage : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a forced width or thread limit does not reach the next
  // test.
  void TearDown() override {
    force_wide_classes = false;
    two_thread_hashing_bytes = saved_two_thread_bytes;
  }
  size_t const saved_two_thread_bytes = two_thread_hashing_bytes;
};

TEST_F(DiffLineStage, lines_differ_matches_the_reference) {
  std::mt19937_64 rng(99);
  white_space_mode const modes[] = {
      WS_EXACT, WS_TAB_EXPANSION, WS_TRAILING, WS_TAB_EXPANSION_AND_TRAILING, WS_CHANGE, WS_ALL};
  // The three divisions of the round number go through all 36 combinations of mode, case and tab
  // size in turn.
  for (int round = 0; round < 60000; round++) {
    compare_options o;
    o.white_space = modes[round % 6];
    o.ignore_case = round / 6 % 2;
    o.tabsize = std::vector<uint64_t>{8, 1, 3}[round / 12 % 3];
    std::string a = random_line(rng) + "\n", b = random_line(rng) + "\n";
    // The part taken is shorter than the whole line, so it never includes a's newline and b still
    // has exactly one.
    if (rng() % 2) b = a.substr(0, rng() % a.size()) + b;  // a common start
    ASSERT_EQ(lines_differ(a.c_str(), b.c_str(), &o),
              reference_lines_differ(o, a.c_str(), b.c_str()))
        << "mode " << o.white_space << " fold " << o.ignore_case << " tabsize " << o.tabsize
        << " a \"" << a << "\" b \"" << b << "\"";
  }
}

TEST_F(DiffLineStage, every_table_matches_the_reference) {
  std::mt19937_64 rng(2026);
  white_space_mode const modes[] = {
      WS_EXACT, WS_TAB_EXPANSION, WS_TRAILING, WS_TAB_EXPANSION_AND_TRAILING, WS_CHANGE, WS_ALL};
  output_style_value const styles[] = {STYLE_NORMAL, STYLE_UNIFIED, STYLE_ED, STYLE_FORWARD_ED};
  for (int round = 0; round < 3000; round++) {
    compare_options o;
    o.white_space = modes[rng() % 6];
    o.ignore_case = rng() % 2;
    o.strip_trailing_cr = rng() % 4 == 0;
    o.ed_like = ed_style(styles[rng() % 4]);
    o.tabsize = std::vector<uint64_t>{8, 1, 3, 100}[rng() % 4];
    o.context = std::vector<lin>{0, 1, 2, 5}[rng() % 4];
    // The horizon is never less than the context.
    o.horizon_lines = o.context + std::vector<lin>{0, 0, 1, 3}[rng() % 4];
    o.only_hunks_shown = rng() % 3 != 0;
    bool same_file = rng() % 20 == 0;
    // Both widths of class numbers, on alternate rounds.
    force_wide_classes = round % 2 == 1;

    std::vector<std::string> vocabulary;
    for (int k = 0; k < 6; k++) vocabulary.push_back(random_line(rng));
    if (rng() % 4 == 0) {
      // Lines that hash alike under -E while the comparison keeps some of
      // them apart, and letters that only -i makes alike.
      for (int k = 0; k < 8; k++) vocabulary.push_back("ab\r" + std::string(k, ' ') + "\tc");
      // At tab size 8 this adds the same bytes to the hash as the eight lines above, whose spaces
      // and tab reach column 8 from the carriage return. The comparison starts at column 3
      // instead, so these eight spaces end at 11 while a lone tab ends at 8, and the two lines
      // differ.
      vocabulary.push_back("ab\r        c");
      vocabulary.push_back("Ab\r\tC");
    }
    std::string a = random_text(rng, vocabulary);
    std::string b = rng() % 4 ? edited(rng, a, vocabulary) : random_text(rng, vocabulary);
    if (same_file) b = a;

    std::string what = "round " + std::to_string(round);
    // Puts the round into the message of any failure below, which is enough to find the case again
    // from the fixed seed.
    SCOPED_TRACE(what);
    reference_side r[2];
    reference_line_stage(o, a, b, same_file, r);
    loaded_pair p(a, b, o, same_file);
    ASSERT_FALSE(p.binary);
    for (int f = 0; f < 2; f++) {
      input_file const &s = p.sides[f];
      SCOPED_TRACE("side " + std::to_string(f));
      ASSERT_EQ(std::string(s.buffer, s.byte_count), r[f].data);
      ASSERT_EQ(s.missing_newline, r[f].missing_newline);
      ASSERT_EQ(size_t(s.prefix_end - s.buffer), r[f].prefix_end);
      ASSERT_EQ(size_t(s.suffix_begin - s.buffer), r[f].suffix_begin);
      ASSERT_EQ(s.prefix_lines, r[f].prefix_lines);
      ASSERT_EQ(s.line_starts_base, r[f].base);
      ASSERT_EQ(s.middle_lines, r[f].middle);
      ASSERT_EQ(s.valid_lines, r[f].valid);
      ASSERT_EQ(s.narrow_classes, !force_wide_classes);
      // line_starts is indexed from a negative base but the reference vector from 0, hence the
      // shift. The bound is inclusive because the last entry is the end of the last line.
      for (lin i = s.line_starts_base; i <= s.valid_lines; i++)
        ASSERT_EQ(size_t(s.line_starts[i] - s.buffer), r[f].starts[i - s.line_starts_base])
            << "line start " << i;
      for (lin i = 0; i < s.middle_lines; i++)
        ASSERT_EQ(class_at(&s, s.line_class, i), r[f].classes[i]) << "class of line " << i;
    }
    ASSERT_EQ(p.sides[0].class_count, r[0].classes.back());
    // Both sides share one numbering, so they must hold the same count.
    ASSERT_EQ(p.sides[1].class_count, r[0].classes.back());
  }
}

// Side 1 hashed on a thread of its own, as large pairs are, gives every
// table the reference gives, on inputs whose hashes collide (a zero
// multiplier), with carriage returns stripped or kept, with incomplete last
// lines and under every mode; each round also runs on one thread.
TEST_F(DiffLineStage, two_threads_give_the_tables_of_one) {
  // Keyed before the copy is taken, so that the saved key is a real one, and before any round sets
  // the multiplier to 0.
  key_line_hash();
  struct restored_key {
    line_hash_key saved = hash_key;
    // A destructor, so the key comes back even when an assertion leaves the test early.
    ~restored_key() { hash_key = saved; }
  } restore;
  std::mt19937_64 rng(4242);
  white_space_mode const modes[] = {
      WS_EXACT, WS_TAB_EXPANSION, WS_TRAILING, WS_TAB_EXPANSION_AND_TRAILING, WS_CHANGE, WS_ALL};
  // An assertion that fails inside a helper ends that helper alone, so the loop has to check for
  // it.
  for (int round = 0; round < 2000 && !HasFatalFailure(); round++) {
    compare_options o;
    // Exact lines on half the rounds: there side 1 follows side 0.
    o.white_space = round % 2 ? WS_EXACT : modes[rng() % 6];
    o.ignore_case = rng() % 3 == 0;
    o.strip_trailing_cr = rng() % 2;
    o.ed_like = rng() % 4 == 0;
    o.context = std::vector<lin>{0, 1, 3}[rng() % 3];
    o.horizon_lines = o.context;
    o.only_hunks_shown = rng() % 3 != 0;
    force_wide_classes = rng() % 2;
    bool colliding = rng() % 3 == 0;
    // Restored first, as the round before may have left the multiplier at 0.
    hash_key = restore.saved;
    if (colliding) hash_key.multiplier = 0;

    std::vector<std::string> vocabulary;
    for (int k = 0; k < 8; k++) vocabulary.push_back(random_line(rng));
    // With carriage returns stripped, the first two become the same line; with case ignored as
    // well, the last joins them.
    for (std::string line : {"crlf\r", "crlf", "\r", "Crlf\r"}) vocabulary.push_back(line);
    std::string a = random_text(rng, vocabulary);
    std::string b = rng() % 4 ? edited(rng, a, vocabulary) : random_text(rng, vocabulary);
    SCOPED_TRACE("round " + std::to_string(round) + (colliding ? ", colliding" : ""));
    reference_side r[2];
    reference_line_stage(o, a, b, false, r);
    // A limit of 0 lets any size use two threads and SIZE_MAX keeps ordinary sizes on one. Both
    // runs are held to the same reference tables.
    for (size_t least : {static_cast<size_t>(0), SIZE_MAX}) {
      SCOPED_TRACE(least ? "one thread" : "two threads");
      two_thread_hashing_bytes = least;
      loaded_pair p(a, b, o);
      ASSERT_FALSE(p.binary);
      for (int f = 0; f < 2; f++) {
        input_file const &s = p.sides[f];
        SCOPED_TRACE("side " + std::to_string(f));
        ASSERT_EQ(s.middle_lines, r[f].middle);
        ASSERT_EQ(s.valid_lines, r[f].valid);
        for (lin i = s.line_starts_base; i <= s.valid_lines; i++)
          ASSERT_EQ(size_t(s.line_starts[i] - s.buffer), r[f].starts[i - s.line_starts_base])
              << "line start " << i;
        for (lin i = 0; i < s.middle_lines; i++)
          ASSERT_EQ(class_at(&s, s.line_class, i), r[f].classes[i]) << "class of line " << i;
      }
      ASSERT_EQ(p.sides[0].class_count, r[0].classes.back());
    }
  }
}

TEST_F(DiffLineStage, lines_whose_hashes_collide_are_still_compared) {
  // A zero multiplier sends every line of a given contributed length to one
  // hash value, bucket and check alike, so only the comparison of the lines
  // can keep them apart or put them together.
  key_line_hash();
  struct restored_key {
    line_hash_key saved = hash_key;
    ~restored_key() { hash_key = saved; }
  } restore;
  hash_key.multiplier = 0;
  std::mt19937_64 rng(314);
  white_space_mode const modes[] = {
      WS_EXACT, WS_TAB_EXPANSION, WS_TRAILING, WS_TAB_EXPANSION_AND_TRAILING, WS_CHANGE, WS_ALL};
  // Without backspaces and carriage returns, whose columns the comparison
  // and the hash count differently.
  static char const *const pieces[] = {"a", "A", "b", " ", "  ", "\t", " \t", "\v", "ab", "Ab"};
  for (int round = 0; round < 1500 && !HasFatalFailure(); round++) {
    compare_options o;
    o.white_space = modes[rng() % 6];
    o.ignore_case = rng() % 2;
    o.tabsize = std::vector<uint64_t>{8, 1, 3}[rng() % 3];
    force_wide_classes = rng() % 2;
    std::vector<std::string> vocabulary;
    for (int k = 0; k < 10; k++) {
      std::string line;
      for (size_t n = rng() % 7; n > 0; n--)
        line += pieces[rng() % (sizeof pieces / sizeof *pieces)];
      vocabulary.push_back(line);
    }
    // Two unrelated texts usually share little at their ends, which leaves more lines in the
    // middle to be given classes.
    std::string a = random_text(rng, vocabulary), b = random_text(rng, vocabulary);
    SCOPED_TRACE("round " + std::to_string(round));
    reference_side r[2];
    reference_line_stage(o, a, b, false, r);
    loaded_pair p(a, b, o);
    ASSERT_FALSE(p.binary);
    for (int f = 0; f < 2; f++) {
      input_file const &s = p.sides[f];
      ASSERT_EQ(s.middle_lines, r[f].middle) << "side " << f;
      for (lin i = 0; i < s.middle_lines; i++)
        ASSERT_EQ(class_at(&s, s.line_class, i), r[f].classes[i])
            << "side " << f << ", class of line " << i;
    }
  }
}

}  // namespace
