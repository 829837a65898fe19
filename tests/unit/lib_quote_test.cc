// Locale-style quoting (marks, escapes, multibyte characters, slots) and
// shell-style quoting of command-line words.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "lib/quote.h"

namespace {

// Switches every locale category for one test, back to C afterwards.
class scoped_locale {
 public:
  // A locale that is not installed makes setlocale return null and change nothing; ok() then lets
  // the test skip itself.
  explicit scoped_locale(char const *name) : ok_(setlocale(LC_ALL, name) != nullptr) {}
  // This also runs when GTEST_SKIP returns early, so no later test inherits the locale.
  ~scoped_locale() { setlocale(LC_ALL, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

struct quote_case {
  char const *name, *text, *want;
};

// In the C locale the apostrophe is itself the closing mark and must be escaped, as must the
// backslash. Bytes that are not printable become three octal digits: 0xc3 0xa9 gives \303\251.
TEST(Quote, CLocale) {
  scoped_locale locale("C");
  quote_case const cases[] = {
      {"plain", "abc", "'abc'"},
      {"empty", "", "''"},
      {"apostrophe", "a'b", "'a\\'b'"},
      {"grave accent", "a`b", "'a`b'"},
      {"backslash", "a\\b", "'a\\\\b'"},
      {"control letters", "\a\b\f\n\r\t\v", "'\\a\\b\\f\\n\\r\\t\\v'"},
      {"other control byte", "x\001y\177", "'x\\001y\\177'"},
      {"high bytes are not printable", "caf\xc3\xa9", "'caf\\303\\251'"},
      {"space and punctuation", "a b?c", "'a b?c'"},
  };
  for (auto const &c : cases) EXPECT_STREQ(quote(c.text), c.want) << c.name;
}

TEST(Quote, Utf8Locale) {
  scoped_locale locale("C.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  // The marks are now U+2018 and U+2019, so only the closing one needs a backslash and the
  // apostrophe is copied. What cannot be decoded or printed is escaped byte by byte: U+0085 is
  // stored as c2 85 and gives \302\205. The literal after \xff is split because b would otherwise
  // be read as another hex digit.
  quote_case const cases[] = {
      {"apostrophe is copied", "a'b", "\u2018a'b\u2019"},
      {"closing mark is escaped", "a\u2019b", "\u2018a\\\u2019b\u2019"},
      {"opening mark is copied", "a\u2018b", "\u2018a\u2018b\u2019"},
      {"printable multibyte", "caf\u00e9 \u65e5\u672c", "\u2018caf\u00e9 \u65e5\u672c\u2019"},
      {"invalid byte",
       "a\xff"
       "b",
       "\u2018a\\377b\u2019"},
      {"truncated sequence", "a\xe2\x80", "\u2018a\\342\\200\u2019"},
      {"non-printable multibyte", "a\u0085b", "\u2018a\\302\\205b\u2019"},
      {"escapes as in C", "a\\\n", "\u2018a\\\\\\n\u2019"},
  };
  for (auto const &c : cases) EXPECT_STREQ(quote(c.text), c.want) << c.name;
}

TEST(Quote, Gb18030Locale) {
  scoped_locale locale("zh_CN.GB18030");
  if (!locale.ok()) GTEST_SKIP() << "no GB18030 locale";
  // The same two marks, in the bytes GB18030 has for them. The literal is split so that the a is
  // not taken into the hex escape.
  EXPECT_STREQ(quote("a'b"),
               "\xa1\xae"
               "a'b\xa1\xaf");
}

TEST(Quote, SlotsStayValidUntilReused) {
  scoped_locale locale("C");
  char const *first = quote_n(0, "one");
  char const *second = quote_n(1, "two");
  // Jumping to slot 5 with 2 to 4 unused must not disturb the pointers already handed out.
  char const *far = quote_n(5, "five");
  EXPECT_STREQ(first, "'one'");
  EXPECT_STREQ(second, "'two'");
  EXPECT_STREQ(far, "'five'");
  // Text this much longer than before makes slot 0 hold a far bigger result. The old pointer,
  // first, is not looked at again, since reuse of its slot ends its validity.
  std::string long_text(10000, 'x');
  char const *reused = quote_n(0, long_text.c_str());
  EXPECT_EQ(std::string(reused), "'" + long_text + "'");
  EXPECT_STREQ(second, "'two'");
  EXPECT_STREQ(quote("z"), "'z'");
  EXPECT_STREQ(second, "'two'");
}

TEST(ShellQuote, Words) {
  // Nothing can be escaped inside single quotes, so an apostrophe closes them, adds \' and opens
  // them again. Position matters too: # and ~ force quoting only at the start of a word, and a
  // brace only when it is the whole word.
  quote_case const cases[] = {
      {"plain", "abc", "abc"},
      {"dash and dot", "a-b.txt", "a-b.txt"},
      {"option", "--width", "--width"},
      {"space", "a b", "'a b'"},
      {"empty", "", "''"},
      {"apostrophe", "it's", "'it'\\''s'"},
      {"double quote", "a\"b", "'a\"b'"},
      {"dollar", "$HOME", "'$HOME'"},
      {"glob", "*.c", "'*.c'"},
      {"equals", "a=b", "'a=b'"},
      {"backslash", "a\\b", "'a\\b'"},
      {"newline", "a\nb", "'a\nb'"},
      {"tab", "a\tb", "'a\tb'"},
      {"leading hash", "#x", "'#x'"},
      {"inner hash", "x#", "x#"},
      {"leading tilde", "~user", "'~user'"},
      {"inner tilde", "a~", "a~"},
      {"lone brace", "{", "'{'"},
      {"lone closing brace", "}", "'}'"},
      {"braces in a word", "{a}", "{a}"},
      {"other bytes copied", "caf\xc3\xa9\001", "caf\xc3\xa9\001"},
  };
  for (auto const &c : cases) {
    char *quoted = shell_quote(c.text);
    EXPECT_STREQ(quoted, c.want) << c.name;
    free(quoted);
    // With no buffer and size 0 the call only measures; the length excludes the terminating null.
    EXPECT_EQ(shell_quote_buf(nullptr, 0, c.text), strlen(c.want)) << c.name;
  }
}

TEST(ShellQuote, BufferTruncates) {
  char buf[5];
  // The result is the full length, 7, even when the text is cut. Five bytes hold four characters
  // and the null, so the closing quote is lost.
  EXPECT_EQ(shell_quote_buf(buf, sizeof buf, "a b c"), 7u);
  EXPECT_STREQ(buf, "'a b");
  // Eight bytes is the smallest buffer that fits: seven characters and the null.
  char exact[8];
  EXPECT_EQ(shell_quote_buf(exact, sizeof exact, "a b c"), 7u);
  EXPECT_STREQ(exact, "'a b c'");
}

}  // namespace
