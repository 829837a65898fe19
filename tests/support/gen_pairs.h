// Seeded pairs of text files for round-trip tests of diff's output formats:
// lines drawn from a small alphabet so that they repeat, with changes at the
// top, at the bottom or in runs, and optional awkward lines (a lone dot,
// CR LF endings, a missing final newline, one very long line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the edits of file 1 fall.
enum change_pattern {
  CHANGE_NONE,       // file 1 is file 0
  CHANGE_TOP,        // edits among the first lines
  CHANGE_BOTTOM,     // edits among the last lines
  CHANGE_RUNS,       // a few runs of several adjacent edited lines
  CHANGE_SCATTERED,  // single-line edits all over
  CHANGE_REPLACE,    // file 1 is unrelated text of its own length
};

// Extras, combined with |.
enum : unsigned {
  PAIR_NO_NEWLINE_0 = 1u << 0,  // file 0 lacks its final newline
  PAIR_NO_NEWLINE_1 = 1u << 1,  // file 1 lacks its final newline
  PAIR_CRLF = 1u << 2,          // lines end in CR LF
  PAIR_DOT_LINES = 1u << 3,     // "." joins the alphabet (ed's terminator)
  PAIR_LONG_LINE = 1u << 4,     // a 1 MB line in file 0, changed in file 1
};

struct pair_recipe {
  char const *name;
  uint32_t seed;
  int lines0;  // lines of file 0 (0: empty)
  int lines1;  // with CHANGE_REPLACE: lines of file 1
  change_pattern pattern;
  int edits;  // number of edit places (runs for CHANGE_RUNS)
  unsigned extras;
};

struct generated_pair {
  std::string file0;
  std::string file1;
};

generated_pair generate_pair(pair_recipe const &recipe);

// A table of pairs covering the usual trouble spots, for any format.
std::vector<pair_recipe> standard_pairs();
