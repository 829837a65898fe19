// The exclusion set: exact names and wildcard patterns, escapes, case
// folding by locale characters, and pattern files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <vector>

#include "src/diff/tree/exclude.h"
#include "tests/support/files.h"

namespace {

// Sets live for the whole run, as diff's own does; keeping them reachable
// tells the leak checker so.
exclude *all_sets[100];
// Counts the slots already handed out, and so is also the index of the next free one. The sets are
// never taken back, so it only grows during a run.
size_t set_count;
// Makes a new, empty set and files its pointer in all_sets before returning it. One pass over the
// tests here takes 30 sets, 16 of them for the rows of the Matching table, so a new row or test
// draws on the same hundred slots.
exclude *kept_set() {
  // The check comes before the store, so the 101st call aborts instead of writing past the array.
  if (set_count == sizeof all_sets / sizeof *all_sets) abort();
  return all_sets[set_count++] = new_exclude();
}

int const W = PAT_WILDCARDS;
// Folding is a separate bit, so the same pattern text can be added both ways and the results
// compared.
int const WF = PAT_WILDCARDS | FNM_CASEFOLD;

TEST(DiffExclude, WildcardDetection) {
  struct {
    char const *pattern;
    bool wild;
  } const cases[] = {
      {"plain", false}, {"*.o", true},   {"a?c", true},    {"[ab]", true},
      {"a\\*b", false}, {"a\\?", false}, {"a\\[b", false}, {"a]b", false},
      {"a\\", false},   {"\\\\*", true}, {"", false},
  };
  // A backslash takes away the special meaning of the character after it. In the pattern of two
  // backslashes and a star, the first backslash escapes the second, which leaves the star bare, so
  // that row is wild.
  for (auto const &c : cases)
    EXPECT_EQ(fnmatch_pattern_has_wildcards(c.pattern, W), c.wild) << c.pattern;
}

TEST(DiffExclude, Unescape) {
  struct {
    char const *in, *out;
  } const cases[] = {
      {"a\\*b", "a*b"},   {"a\\b", "ab"},     {"a\\\\b", "a\\b"}, {"end\\", "end\\"},
      {"\\\\\\", "\\\\"}, {"plain", "plain"}, {"", ""},
  };
  // A final backslash with nothing to escape stays. Three backslashes thus become two: the first
  // pair gives one, and the lone third is kept.
  for (auto const &c : cases) {
    std::string text = c.in;
    // The pattern is rewritten in place, so it needs writable text. The string keeps its old size
    // afterwards (4 for a\*b, though the result has 3 characters), which is why the check compares
    // up to the NUL and not the whole string.
    unescape_pattern(text.data());
    EXPECT_STREQ(text.c_str(), c.out) << c.in;
  }
}

// Options belong to the pattern and not to the set, so one row can mix folded and unfolded
// patterns.
struct pattern {
  char const *text;
  int options;
};

struct set_case {
  char const *title;
  std::vector<pattern> patterns;
  std::vector<char const *> excluded_names;
  std::vector<char const *> kept_names;
};

TEST(DiffExclude, Matching) {
  // The literals with raw bytes are split in two because a hex escape takes in every hex digit
  // after it: written in one piece, the letter a would become part of the escape.
  set_case const cases[] = {
      {"suffix wildcard also hits dot names",
       {{"*.o", W}},
       {"x.o", ".o", ".hidden.o"},
       {"x.c", "o", "x.oo"}},
      {"star hits everything", {{"*", W}}, {"a", ".b", " ", "\xff"}, {}},
      {"escaped star is exact", {{"a\\*b", W}}, {"a*b"}, {"axb", "a\\*b", "ab"}},
      {"escaped letter is exact", {{"a\\b", W}}, {"ab"}, {"a\\b", "a"}},
      {"slash never matches a bare name", {{"dir/file", W}, {"d*/f", W}}, {}, {"file", "dir", "f"}},
      {"bracket and question mark", {{"[ab]?", W}}, {"ax", "b."}, {"cx", "a", "axx"}},
      {"exact name is not a prefix", {{"sub", W}}, {"sub"}, {"sub2", "su", "Sub"}},
      {"folded exact name", {{"README", WF}}, {"README", "readme", "ReadMe"}, {"READ", "readme2"}},
      {"folded wildcard", {{"*.TXT", WF}}, {"a.txt", "B.Txt"}, {"a.tx"}},
      {"unfolded then folded segments", {{"One", W}, {"two", WF}}, {"One", "TWO", "two"}, {"one"}},
      {"folded then unfolded segments", {{"one", WF}, {"Two", W}}, {"ONE", "Two"}, {"two"}},
      {"without wildcard option a star is literal",
       {{"a*", 0}, {"b\\c", 0}},
       {"a*", "b\\c"},
       {"ab", "bc"}},
      {"mixed kinds keep every pattern",
       {{"x", W}, {"*.y", W}, {"z", W}, {"*.w", W}},
       {"x", "a.y", "z", "b.w"},
       {"xy"}},
      {"duplicates", {{"d", W}, {"d", W}, {"d", WF}}, {"d", "D"}, {"dd"}},
      {"raw bytes fold as themselves",
       {{"\xff"
         "A",
         WF}},
       {"\xff"
        "a",
        "\xff"
        "A"},
       {"\xfe"
        "a",
        "a"}},
      {"empty set", {}, {}, {"anything"}},
  };
  for (auto const &c : cases) {
    // Each row gets its own set, or the patterns of earlier rows would exclude names that this row
    // expects to be kept.
    exclude *set = kept_set();
    // The patterns go in by table order, which matters to the rows that switch between exact and
    // wildcard or between folded and unfolded patterns.
    for (auto const &p : c.patterns) add_exclude(set, p.text, p.options);
    for (char const *name : c.excluded_names)
      EXPECT_TRUE(excluded_file_name(set, name)) << c.title << ": " << name;
    for (char const *name : c.kept_names)
      EXPECT_FALSE(excluded_file_name(set, name)) << c.title << ": " << name;
  }
}

// A null set is a valid argument and stands for having no patterns.
TEST(DiffExclude, NullSetExcludesNothing) { EXPECT_FALSE(excluded_file_name(nullptr, "x")); }

TEST(DiffExclude, FoldingByLocaleCharacters) {
  char const *old = setlocale(LC_ALL, nullptr);
  // The name is copied because a later setlocale call may overwrite the string that the first one
  // returned.
  std::string saved = old ? old : "C";
  if (!setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  exclude *set = kept_set();
  // The upper and lower case letters differ in their second byte, 84 against a4. Folding ASCII
  // letters alone would leave them different, so a match needs folding by whole characters.
  add_exclude(set, "\xc3\x84rger", WF);                  // Ärger
  add_exclude(set, "*\xc3\x9c*", WF);                    // *Ü*
  EXPECT_TRUE(excluded_file_name(set, "\xc3\xa4rger"));  // ärger
  EXPECT_TRUE(excluded_file_name(set, "\xc3\x84RGER"));
  EXPECT_TRUE(excluded_file_name(set, "m\xc3\xbcll"));  // müll
  EXPECT_FALSE(excluded_file_name(set, "arger"));
  EXPECT_FALSE(excluded_file_name(set, "\xc3rger"));  // a cut character
  // The locale belongs to the whole process, so it is put back for later tests. The checks above
  // are EXPECT and not ASSERT, so a failed one still reaches this line.
  setlocale(LC_ALL, saved.c_str());
}

TEST(DiffExclude, ManyExactNames) {
  exclude *set = kept_set();
  std::vector<std::string> names;
  for (int i = 0; i < 20000; i++) names.push_back("file" + std::to_string(i) + ".c");
  for (auto const &n : names) add_exclude(set, n.c_str(), W);
  // Every seventh name is looked up, 2858 in all, spread from the first name added to nearly the
  // last.
  for (int i = 0; i < 20000; i += 7) EXPECT_TRUE(excluded_file_name(set, names[i].c_str()));
  EXPECT_FALSE(excluded_file_name(set, "file20000.c"));
  EXPECT_FALSE(excluded_file_name(set, "file1.C"));
}

// Collects what record receives. It is shared between tests, so each one clears it before reading
// a file.
std::vector<std::string> added;
// Has the parameters of add_exclude, so it can stand in for it as the callback and show which
// lines arrive. It ignores the set and copies the text, so the list does not depend on the
// reader's buffer.
void record(exclude *, char const *pattern, int options) {
  EXPECT_EQ(options, WF);
  added.push_back(pattern);
}

TEST(DiffExclude, PatternFileLines) {
  // More than the first read takes in: the lines past it count too.
  std::string long_content;
  std::vector<std::string> long_patterns;
  // The 400 lines come to 4290 bytes.
  for (int i = 0; i < 400; i++) {
    long_patterns.push_back("pattern" + std::to_string(i));
    long_content += long_patterns.back() + "\n";
  }
  struct {
    char const *title;
    std::string content;
    std::vector<std::string> patterns;
  } const cases[] = {
      {"trailing blanks, empty and blank lines, leading blanks",
       "first  \t\n\n \t \n  last\n",
       {"first", "  last"}},
      {"last line without newline", "a\nb", {"a", "b"}},
      {"carriage returns are white space", "a\r\nb\r\n", {"a", "b"}},
      {"empty file", "", {}},
      {"only a newline", "\n", {}},
      {"inner blanks stay", "a b\tc \n", {"a b\tc"}},
      {"file longer than the first read", long_content, long_patterns},
      {"last line without newline past the first read", long_content + "tail",
       [&] {
         std::vector<std::string> p = long_patterns;
         p.push_back("tail");
         return p;
       }()},
  };
  for (auto const &c : cases) {
    scratch_dir dir;
    std::string path = dir.write("patterns", c.content);
    added.clear();
    EXPECT_EQ(add_exclude_file(record, kept_set(), path.c_str(), WF, '\n'), 0) << c.title;
    EXPECT_EQ(added, c.patterns) << c.title;
  }
}

TEST(DiffExclude, PatternFileFeedsTheSet) {
  scratch_dir dir;
  std::string path = dir.write("patterns", "*.o\nCore\n");
  exclude *set = kept_set();
  // Here the real add_exclude is the callback, so one file supplies both a wildcard and an exact
  // name.
  ASSERT_EQ(add_exclude_file(add_exclude, set, path.c_str(), W, '\n'), 0);
  EXPECT_TRUE(excluded_file_name(set, "a.o"));
  EXPECT_TRUE(excluded_file_name(set, "Core"));
  EXPECT_FALSE(excluded_file_name(set, "core"));
}

TEST(DiffExclude, PatternFileErrors) {
  scratch_dir dir;
  added.clear();
  // errno is cleared first, so that a value left by an earlier call cannot pass for the expected
  // one.
  errno = 0;
  EXPECT_EQ(add_exclude_file(record, kept_set(), (dir / "missing").c_str(), WF, '\n'), -1);
  EXPECT_EQ(errno, ENOENT);
  // A directory opens but cannot be read.
  errno = 0;
  EXPECT_EQ(add_exclude_file(record, kept_set(), dir.path().c_str(), WF, '\n'), -1);
  EXPECT_EQ(errno, EISDIR);
  // Neither failure handed a pattern to the callback.
  EXPECT_TRUE(added.empty());
}

TEST(DiffExclude, PatternFileFromStandardInput) {
  int saved = dup(STDIN_FILENO);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  std::string content = "x\n  \ny  \n";
  // The test writes and then reads in one process, which works because these 9 bytes fit in the
  // pipe without a reader.
  ASSERT_EQ(write(pipe_fds[1], content.data(), content.size()),
            static_cast<ssize_t>(content.size()));
  // The reader sees the end of the input only when no write end is open; left open, this one would
  // make it wait forever.
  close(pipe_fds[1]);
  dup2(pipe_fds[0], STDIN_FILENO);
  close(pipe_fds[0]);
  added.clear();
  EXPECT_EQ(add_exclude_file(record, kept_set(), "-", WF, '\n'), 0);
  EXPECT_EQ(added, (std::vector<std::string>{"x", "y"}));
  // Standard input is read but left open.
  EXPECT_GE(fcntl(STDIN_FILENO, F_GETFD), 0);
  // Puts the real standard input back, which also drops the last descriptor for the pipe.
  dup2(saved, STDIN_FILENO);
  close(saved);
}

}  // namespace
