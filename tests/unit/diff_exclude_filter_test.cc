// The exclusion set's pre-test against the plain rule: on generated runs of
// exact names and wildcard patterns (case folding switched on and off between
// them) and names made to match some of them, a name is excluded exactly when
// fnmatch of some pattern, or the comparison of some exact name, says so.
#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "src/diff/tree/exclude.h"

namespace {

int const W = PAT_WILDCARDS;

// Sets and the pattern texts they point into live for the whole run, as
// diff's own do; held from plain pointers that no destructor clears, the
// leak checker sees them as still in use.
auto *const kept_sets = new std::vector<exclude *>;
auto *const kept_texts = new std::deque<std::string>;

exclude *kept_set() {
  kept_sets->push_back(new_exclude());
  return kept_sets->back();
}

char const *kept_text(std::string const &text) {
  kept_texts->push_back(text);
  return kept_texts->back().c_str();
}

// Pieces a pattern is made of: each with the text it adds to the pattern and
// a way to make name text it matches.
struct piece {
  enum { LITERAL, STAR, ANY, BRACKET, BROKEN } kind;
  std::string text;    // in the pattern
  std::string member;  // for LITERAL and BRACKET: text that it matches
};

// Characters that fold in interesting ways: plain and accented letters in
// both cases, the Kelvin sign (folds to k), dotted capital I (folds to i),
// capital A with stroke (its lower case takes a byte more), capital sharp s,
// a byte that begins no character, a cut character, an encoded surrogate
// (well formed but no character), and the characters that matter to shell
// patterns and path names.
char const *const units[] = {
    "a",
    "b",
    "k",
    "K",
    "i",
    "I",
    ".",
    "-",
    "/",
    " ",
    "\xc3\xa9",
    "\xc3\x89",
    "\xe2\x84\xaa",
    "\xc4\xb0",
    "\xc8\xba",
    "\xe1\xba\x9e",
    "\xff",
    "\xc3",
    "\xed\xa0\x80",
    "]",
    "!",
    "^",
    "x",
    "~",
};

std::string random_unit(std::mt19937 &rng) { return units[rng() % (sizeof units / sizeof *units)]; }

std::vector<piece> random_pattern(std::mt19937 &rng) {
  std::vector<piece> pieces;
  int count = 1 + rng() % 7;
  for (int i = 0; i < count; i++) {
    int r = rng() % 20;
    if (r < 9) {
      std::string u = random_unit(rng);
      pieces.push_back({piece::LITERAL, u, u});
    } else if (r < 10) {
      char const *escaped[][2] = {
          {"\\*", "*"}, {"\\?", "?"}, {"\\[", "["}, {"\\a", "a"}, {"\\\\", "\\"}};
      auto const &e = escaped[rng() % 5];
      pieces.push_back({piece::LITERAL, e[0], e[1]});
    } else if (r < 14) {
      pieces.push_back({piece::STAR, "*", ""});
    } else if (r < 16) {
      pieces.push_back({piece::ANY, "?", ""});
    } else if (r < 19) {
      char const *brackets[][2] = {
          {"[ab]", "b"},        {"[!a]", "k"},  {"[a-c]", "b"}, {"[]a]", "]"},
          {"[[:upper:]]", "K"}, {"[\\]]", "]"}, {"[^.]", "x"},  {"[K\xc3\x89]", "\xc3\xa9"}};
      auto const &b = brackets[rng() % 8];
      pieces.push_back({piece::BRACKET, b[0], b[1]});
    } else {
      // An unterminated bracket or a trailing backslash, last of all.
      pieces.push_back({piece::BROKEN, rng() % 2 ? "[a" : "\\", ""});
      break;
    }
  }
  return pieces;
}

std::string flip_case(std::string const &u, std::mt19937 &rng) {
  if (u.size() == 1 && isalpha(static_cast<unsigned char>(u[0])) && rng() % 2)
    return std::string(1, static_cast<char>(islower(u[0]) ? toupper(u[0]) : tolower(u[0])));
  if (u == "\xc3\xa9" && rng() % 2) return "\xc3\x89";
  if (u == "k" && rng() % 3 == 0) return "\xe2\x84\xaa";
  if (u == "i" && rng() % 3 == 0) return "\xc4\xb0";
  return u;
}

// A name the pattern should match, give or take a case flip or a mutation.
std::string instantiate(std::vector<piece> const &pieces, std::mt19937 &rng) {
  std::string name;
  for (auto const &p : pieces) {
    switch (p.kind) {
      case piece::LITERAL:
        name += flip_case(p.member, rng);
        break;
      case piece::STAR:
        for (int n = rng() % 4; n > 0; n--) name += random_unit(rng);
        break;
      case piece::ANY:
        name += random_unit(rng);
        break;
      case piece::BRACKET:
        name += rng() % 4 ? p.member : random_unit(rng);
        break;
      case piece::BROKEN:
        name += p.text;
        break;
    }
  }
  if (rng() % 4 == 0 && !name.empty()) name.erase(rng() % name.size(), 1);
  if (rng() % 4 == 0) name.insert(rng() % (name.size() + 1), random_unit(rng));
  return name;
}

std::string render(std::vector<piece> const &pieces) {
  std::string text;
  for (auto const &p : pieces) text += p.text;
  return text;
}

struct added_pattern {
  std::string text;
  int options;
};

bool has_wildcards(std::string const &text) {
  return fnmatch_pattern_has_wildcards(text.c_str(), W);
}

// Case-insensitive equality by the locale's characters, a byte that
// begins no character standing for itself.
bool folded_equal(std::string const &a, std::string const &b) {
  auto fold = [](std::string const &s) {
    std::vector<long> out;
    mbstate_t state{};
    for (size_t i = 0; i < s.size();) {
      wchar_t wc;
      size_t n = mbrtowc(&wc, s.data() + i, s.size() - i, &state);
      if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
        state = mbstate_t{};
        out.push_back(-1 - static_cast<unsigned char>(s[i]));
        i++;
      } else {
        out.push_back(static_cast<long>(towlower(wc)));
        i += n;
      }
    }
    return out;
  };
  return fold(a) == fold(b);
}

// The plain rule: some pattern matches by fnmatch, or some exact name is
// equal after unescaping.
bool reference_excluded(std::vector<added_pattern> const &set, std::string const &name) {
  for (auto const &p : set) {
    bool fold = (p.options & FNM_CASEFOLD) != 0;
    if (has_wildcards(p.text)) {
      if (fnmatch(p.text.c_str(), name.c_str(), fold ? FNM_CASEFOLD : 0) == 0) return true;
      continue;
    }
    std::string exact = p.text;
    unescape_pattern(exact.data());
    exact.resize(strlen(exact.c_str()));
    if (fold ? folded_equal(exact, name) : exact == name) return true;
  }
  return false;
}

void cross_check(char const *locale, uint32_t seed) {
  std::string saved = setlocale(LC_ALL, nullptr);
  if (!setlocale(LC_ALL, locale)) GTEST_SKIP() << "no " << locale << " locale";
  std::mt19937 rng(seed);
  long excluded = 0, kept = 0;
  for (int round = 0; round < 150; round++) {
    exclude *set = kept_set();
    std::vector<added_pattern> added;
    std::vector<std::vector<piece>> shapes;
    // Many wildcard patterns in one run, or runs of every kind.
    bool one_run = round % 2 == 0;
    int count = 1 + rng() % (one_run ? 80 : 30);
    bool fold = false;
    for (int i = 0; i < count; i++) {
      if (rng() % 5 == 0) fold = !fold;
      std::vector<piece> pieces = random_pattern(rng);
      std::string text = render(pieces);
      if (one_run && !has_wildcards(text)) text += "*";
      if (!one_run && rng() % 4 == 0) text = instantiate(pieces, rng);  // an exact name
      // Bits fnmatch does not get must change nothing.
      int options = W | (fold ? FNM_CASEFOLD : 0) | (rng() % 8 == 0 ? FNM_LEADING_DIR : 0);
      add_exclude(set, kept_text(text), options);
      added.push_back({text, options});
      shapes.push_back(pieces);
    }
    for (int i = 0; i < 120; i++) {
      std::string name = rng() % 5 ? instantiate(shapes[rng() % shapes.size()], rng)
                                   : random_unit(rng) + random_unit(rng);
      bool expected = reference_excluded(added, name);
      ASSERT_EQ(excluded_file_name(set, name.c_str()), expected)
          << locale << " seed " << seed << " round " << round << " name \"" << name << "\"";
      (expected ? excluded : kept)++;
    }
  }
  setlocale(LC_ALL, saved.c_str());
  // Both answers come up often, or the check would prove little.
  EXPECT_GT(excluded, 2000);
  EXPECT_GT(kept, 2000);
}

TEST(DiffExcludeFilter, AgreesWithFnmatchInTheCLocale) {
  for (uint32_t seed : {1u, 2u, 3u}) cross_check("C", seed);
}

TEST(DiffExcludeFilter, AgreesWithFnmatchInUtf8) {
  for (uint32_t seed : {4u, 5u, 6u}) cross_check("C.UTF-8", seed);
}

// Many patterns filed under the same few bytes, and names longer than the
// pre-test's own buffer.
TEST(DiffExcludeFilter, CrowdedAndLong) {
  std::string saved = setlocale(LC_ALL, nullptr);
  if (!setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  exclude *set = kept_set();
  std::vector<added_pattern> added;
  for (int i = 0; i < 3000; i++) {
    std::string text = i % 3 == 0   ? "*.e" + std::to_string(i)
                       : i % 3 == 1 ? "pre" + std::to_string(i) + "*"
                                    : "*mid" + std::to_string(i) + "?";
    int options = W | (i % 2 ? FNM_CASEFOLD : 0);
    add_exclude(set, kept_text(text), options);
    added.push_back({text, options});
  }
  std::string long_name(3000, 'x');
  std::vector<std::string> names = {"a.e2997",
                                    "a.E2997",
                                    "a.e2998",
                                    "pre1001z",
                                    "PRE1001",
                                    "PRE1000",
                                    "xMID2999z",
                                    "xmid2999",
                                    "mid5",
                                    long_name + "mid5x",
                                    long_name + "\xc3\xa9MID5x",
                                    long_name + ".e3",
                                    long_name + "\xff.E3"};
  for (auto const &name : names)
    EXPECT_EQ(excluded_file_name(set, name.c_str()), reference_excluded(added, name)) << name;
  setlocale(LC_ALL, saved.c_str());
}

}  // namespace
