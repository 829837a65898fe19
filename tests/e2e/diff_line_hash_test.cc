// Inputs made to defeat a weak line hash: many distinct lines that a simple
// rotate-and-add hash maps to one value must still be classified in linear
// time under every white-space mode and -i. A hang detector, not a timing.
// And last lines at the end of their buffers, equal or not under the options.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// Line N of the family: a long common stretch, then 16 pairs chosen by the
// bits of N. "A\xC0" and "B@" (and, folded, "a\xC0" and "b@") add the same
// amount to h = rotl(h, 7) + c wherever they stand, so every line of the
// family takes one value of that hash, and each comparison of two of them
// has to read the common stretch.
std::string crafted_line(unsigned n) {
  std::string line;
  for (int k = 0; k < 100; k++) line += "A\xC0";
  for (int bit = 0; bit < 16; bit++) line += n >> bit & 1 ? "B@" : "A\xC0";
  return line + "\n";
}

struct hash_case {
  char const *name;
  std::vector<std::string> options;
};

TEST(DiffLineHash, LinesCraftedToCollideStayLinear) {
  unsigned const lines = 50000;
  std::string old_text, new_text, expected;
  for (unsigned i = 0; i < lines; i++) {
    std::string line = crafted_line(i);
    old_text += line;
    if (i % 100 == 50) {
      // Every hundredth line is replaced by one of the family that the old
      // side lacks.
      std::string other = crafted_line(lines + i / 100);
      new_text += other;
      std::string number = std::to_string(i + 1);
      expected += number + "c" + number + "\n< " + line + "---\n> " + other;
    } else {
      new_text += line;
    }
  }
  scratch_dir dir;
  std::string old_name = dir.write("old", old_text), new_name = dir.write("new", new_text);

  hash_case const cases[] = {
      {"exact", {}},
      {"ignore_case", {"-i"}},
      {"space_change", {"-b"}},
      {"all_space", {"-w"}},
      {"tab_expansion", {"-E"}},
      {"trailing_space", {"-Z"}},
      {"tab_expansion_and_trailing", {"-E", "-Z"}},
      {"all_space_ignore_case", {"-w", "-i"}},
  };
  for (hash_case const &c : cases) {
    SCOPED_TRACE(c.name);
    run_options o;
    o.args = c.options;
    o.args.push_back(old_name);
    o.args.push_back(new_name);
    o.env = {"LC_ALL=C"};
    // Linear classification takes well under a second here, even under the
    // sanitizers; the quadratic bucket walk took 18 s without them.
    o.timeout_seconds = 10;
    run_result r = run_program("diff", o);
    ASSERT_FALSE(r.timed_out) << "the classes took quadratic time";
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out == expected) << "output of " << r.out.size() << " bytes differs";
  }
}

// The last line of each side, of lengths around the word size, stands next
// to the end of its buffer (and, on the shorter side, the byte planted
// there to stop the prefix scan): a pair of last lines equal under the
// options must share a class, and an unequal pair must not.
struct last_line_case {
  char const *name;
  std::vector<std::string> options;
  std::string (*old_line)(std::string const &letters);
  std::string (*new_line)(std::string const &letters);
  bool equal;
};

std::string same(std::string const &s) { return s + "\n"; }
std::string upper(std::string const &s) {
  std::string u = s;
  for (char &c : u) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return u + "\n";
}
std::string spaced(std::string const &s) { return s.substr(0, 2) + " " + s.substr(3) + "\n"; }
std::string unspaced(std::string const &s) { return s.substr(0, 2) + s.substr(3) + "\n"; }
std::string respaced(std::string const &s) { return s.substr(0, 2) + " \t " + s.substr(3) + "\n"; }
std::string trailing_blanks(std::string const &s) { return s + " \t\n"; }
std::string trailing_blank_no_newline(std::string const &s) { return s + " "; }
std::string no_newline(std::string const &s) { return s; }
std::string carriage_return(std::string const &s) { return s + "\r\n"; }
std::string tabbed(std::string const &s) { return s.substr(0, 1) + "\t" + s.substr(2) + "\n"; }
std::string tab_as_7_spaces(std::string const &s) {
  return s.substr(0, 1) + std::string(7, ' ') + s.substr(2) + "\n";
}
std::string tab_as_2_spaces(std::string const &s) {
  return s.substr(0, 1) + std::string(2, ' ') + s.substr(2) + "\n";
}
// The first letter replaced by a byte above 0x7f.
std::string first_byte(std::string const &s, char c) {
  std::string line = s;
  line[0] = c;
  line += '\n';
  return line;
}
std::string high_bytes(std::string const &s) { return first_byte(s, '\xC0'); }
std::string high_bytes_other(std::string const &s) { return first_byte(s, '\xE0'); }
std::string with_nul(std::string const &s) { return s.substr(0, 3) + '\0' + s.substr(4) + "\n"; }
std::string upper_with_nul(std::string const &s) {
  std::string u = upper(s);
  u[3] = '\0';
  return u;
}
std::string with_other_nul(std::string const &s) {
  return s.substr(0, 4) + '\0' + s.substr(5) + "\n";
}

TEST(DiffLineHash, LastLinesAroundTheWordSize) {
  last_line_case const cases[] = {
      {"case folded", {"-i"}, same, upper, true},
      {"case kept", {}, same, upper, false},
      {"blanks ignored", {"-w"}, spaced, unspaced, true},
      {"blanks counted", {"-b"}, spaced, unspaced, false},
      {"blank change", {"-b"}, spaced, respaced, true},
      {"blank change folded", {"-b", "-i"}, spaced, upper, false},
      {"trailing blanks", {"-Z"}, same, trailing_blanks, true},
      {"trailing blank, no newline", {"-Z"}, same, trailing_blank_no_newline, true},
      {"trailing blanks kept", {"-E"}, same, trailing_blanks, false},
      {"carriage return", {"--strip-trailing-cr"}, same, carriage_return, true},
      {"carriage return kept", {"-i"}, same, carriage_return, false},
      {"carriage return as a trailing blank", {"-Z"}, same, carriage_return, true},
      {"tab expanded", {"-E"}, tabbed, tab_as_7_spaces, true},
      {"tab expanded and trailing", {"-E", "-Z"}, tabbed, tab_as_7_spaces, true},
      {"odd tab size", {"-E", "--tabsize=3"}, tabbed, tab_as_2_spaces, true},
      {"odd tab size, wrong width", {"-E", "--tabsize=3"}, tabbed, tab_as_7_spaces, false},
      {"high bytes", {"-i", "-a"}, high_bytes, high_bytes_other, false},
      {"zero bytes", {"-a"}, with_nul, with_other_nul, false},
      {"zero bytes folded", {"-a", "-i"}, with_nul, upper_with_nul, true},
      {"no newline", {}, same, no_newline, false},
      {"no newline, all blanks", {"-w"}, same, no_newline, true},
  };
  std::string const alphabet = "abcdefghijklmnopq";
  scratch_dir dir;
  for (size_t length : {7, 8, 9, 15, 16, 17}) {
    std::string letters = alphabet.substr(0, length);
    for (last_line_case const &c : cases) {
      // Either side may be the shorter one.
      for (bool old_shorter : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + ", length " + std::to_string(length) +
                     (old_shorter ? ", old shorter" : ", new shorter"));
        std::string old_first = old_shorter ? "x" : "xxxxxxxxxxxxxxxxxxxxxxxx";
        std::string new_first = old_shorter ? "yyyyyyyyyyyyyyyyyyyyyyyy" : "y";
        std::string old_last = c.old_line(letters), new_last = c.new_line(letters);
        std::string old_name = dir.write("old", old_first + "\n" + old_last);
        std::string new_name = dir.write("new", new_first + "\n" + new_last);
        run_options o;
        o.args = c.options;
        o.args.push_back(old_name);
        o.args.push_back(new_name);
        o.env = {"LC_ALL=C"};
        run_result r = run_program("diff", o);
        std::string expected =
            c.equal ? "1c1\n< " + old_first + "\n---\n> " + new_first + "\n"
                    : "1,2c1,2\n< " + old_first + "\n< " + old_last + "---\n> " + new_first +
                          "\n> " + new_last +
                          (new_last.back() == '\n' ? "" : "\n\\ No newline at end of file\n");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, expected);
      }
    }
  }
}

}  // namespace
