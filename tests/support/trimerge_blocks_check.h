// A slow, plain check of trimerge's three-way blocks against the three
// files they were built from: every line of each file lies in exactly one
// block or in an unchanged stretch shared by all three, in order, and each
// block's kind matches its texts. Used by the unit tests and a fuzz target.
#pragma once

#include <string>
#include <vector>

#include "src/trimerge/trimerge.h"

typedef std::vector<std::string> text_lines;

// Empty when BLOCKS describe FILES (internal numbering: 0, 1, common);
// otherwise what is wrong.
inline std::string check_blocks(three_way_block const *blocks, text_lines const files[3]) {
  lin pos[3] = {1, 1, 1};
  auto line_at = [&](int f, lin n) -> std::string const & { return files[f][n - 1]; };
  auto size_of = [&](int f) { return static_cast<lin>(files[f].size()); };
  // The unchanged stretch up to common line STOP (exclusive) must be the
  // same in all three files.
  auto check_gap = [&](lin stop, lin const starts[3]) -> std::string {
    lin gap = stop - pos[FILEC];
    if (gap < 0) return "blocks out of order";
    for (int d = 0; d < 2; d++) {
      if (starts[d] - pos[d] != gap) return "unchanged stretch of different lengths";
      for (lin k = 0; k < gap; k++) {
        if (pos[d] + k > size_of(d) || pos[FILEC] + k > size_of(FILEC)) return "gap past the end";
        if (line_at(d, pos[d] + k) != line_at(FILEC, pos[FILEC] + k))
          return "unchanged stretch differs";
      }
    }
    return "";
  };
  for (three_way_block const *b = blocks; b; b = b->next) {
    lin starts[3] = {b->ranges[0][RANGE_START], b->ranges[1][RANGE_START],
                     b->ranges[2][RANGE_START]};
    std::string gap_error = check_gap(starts[FILEC], starts);
    if (!gap_error.empty()) return gap_error;
    std::vector<std::string> texts[3];
    for (int f = 0; f < 3; f++) {
      lin count = b->ranges[f][RANGE_END] - starts[f] + 1;
      if (count < 0) return "negative range";
      if (starts[f] + count - 1 > size_of(f)) return "block past the end of a file";
      for (lin i = 0; i < count; i++) {
        if (!b->lines[f][i]) return "empty slot";
        std::string text(b->lines[f][i], b->lengths[f][i]);
        if (text != line_at(f, starts[f] + i)) return "block line differs from its file";
        texts[f].push_back(text);
      }
      pos[f] = starts[f] + count;
    }
    bool right = false;
    switch (b->kind) {
      case ONLY_0_DIFFERS:
        right = texts[1] == texts[FILEC];
        break;
      case ONLY_1_DIFFERS:
        right = texts[0] == texts[FILEC];
        break;
      case ONLY_2_DIFFERS:
        right = texts[0] == texts[1];
        break;
      case ALL_DIFFER:
        right = texts[0] != texts[1];
        break;
    }
    if (!right) return "kind does not match the texts";
  }
  lin ends[3] = {size_of(0) + 1, size_of(1) + 1, size_of(FILEC) + 1};
  std::string tail_error = check_gap(ends[FILEC], ends);
  if (!tail_error.empty()) return "tail: " + tail_error;
  return "";
}

// A normal-format diff of FROM against TO made of the given hunks: each
// hunk replaces COUNT lines of TO at line AT (1-based) by the lines of FROM
// it lists. Used to build consistent diff outputs without a diff.
struct replacement {
  lin at;                // first line of TO replaced; for a pure insertion, the line it goes before
  lin count;             // lines of TO replaced
  text_lines new_lines;  // what FROM has there instead
};

// Applies the sorted, non-overlapping REPLACEMENTS to TO, giving FROM, and
// returns diff FROM TO in the normal format. Lines carry their newlines.
inline std::string normal_diff_of(text_lines const &to, std::vector<replacement> const &reps,
                                  text_lines *from) {
  std::string out;
  from->clear();
  lin next = 1;  // next line of TO not yet passed
  auto range = [](lin first, lin count) {
    // An empty range names the line before it.
    if (count == 0) return std::to_string(first - 1);
    if (count == 1) return std::to_string(first);
    return std::to_string(first) + "," + std::to_string(first + count - 1);
  };
  for (auto const &r : reps) {
    for (; next < r.at; next++) from->push_back(to[next - 1]);
    lin from_first = static_cast<lin>(from->size()) + 1;
    lin new_count = static_cast<lin>(r.new_lines.size());
    if (r.count == 0 && new_count == 0) continue;
    char letter = r.count == 0 ? 'd' : new_count == 0 ? 'a' : 'c';
    out += range(from_first, new_count) + letter + range(r.at, r.count) + "\n";
    for (auto const &l : r.new_lines) {
      out += "< " + l;
      if (l.empty() || l.back() != '\n') out += "\n\\ No newline at end of file\n";
      from->push_back(l);
    }
    if (letter == 'c') out += "---\n";
    for (lin k = 0; k < r.count; k++) {
      std::string const &l = to[r.at - 1 + k];
      out += "> " + l;
      if (l.empty() || l.back() != '\n') out += "\n\\ No newline at end of file\n";
    }
    next = r.at + r.count;
  }
  for (; next <= static_cast<lin>(to.size()); next++) from->push_back(to[next - 1]);
  return out;
}
