// Loading a pair of texts through diff's input and line stages, running the
// engine on it, and checking an edit script by applying it: shared by the
// line and engine tests.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "src/diff/compare_options.h"
#include "src/diff/diff.h"
#include "src/diff/input/input.h"
#include "src/diff/input/mapping.h"
#include "src/diff/lines/lines.h"
#include "src/diff/pair/two_files.h"
#include "src/diff/tree/pairing.h"
#include "tests/support/files.h"

// A pair read from two scratch files (or the same file twice) with OPTIONS,
// by default those of a plain `diff a b` run.
struct loaded_pair {
  scratch_dir dir;
  compare_options options;
  input_file sides[2] = {};
  bool binary = false;
  char *flag_block = nullptr;
  change_record *script = nullptr;

  loaded_pair(std::string const &a, std::string const &b, bool same_file = false)
      : loaded_pair(a, b, compare_options{}, same_file) {}
  loaded_pair(std::string const &a, std::string const &b, compare_options const &with,
              bool same_file = false)
      : options(with) {
    std::string names[2] = {dir.write("a", a), same_file ? dir / "a" : dir.write("b", b)};
    for (int f = 0; f < 2; f++) {
      input_file &s = sides[f];
      s.name = "test";
      s.desc = same_file && f == 1 ? sides[0].desc : open(names[f].c_str(), O_RDONLY);
      if (s.desc < 0 || fstat(s.desc, &s.stat) != 0) ADD_FAILURE() << "cannot open " << names[f];
    }
    binary = read_pair(sides, false, false, &options) == PAIR_BINARY;
    if (!binary) prepare_lines(sides, &options);
  }
  loaded_pair(loaded_pair const &) = delete;
  loaded_pair &operator=(loaded_pair const &) = delete;

  ~loaded_pair() {
    while (script) {
      change_record *next = script->link;
      free(script);
      script = next;
    }
    free(flag_block);
    if (!binary) {
      free(sides[0].kept_class);
      for (input_file &s : sides) {
        free(s.line_class);
        free(s.line_starts + s.line_starts_base);
      }
    }
    if (sides[1].buffer != sides[0].buffer) release_buffer(&sides[1]);
    release_buffer(&sides[0]);
    close(sides[0].desc);
    if (sides[1].desc != sides[0].desc) close(sides[1].desc);
  }

  // Line I of side F as stored in the line table.
  std::string line(int f, lin i) const {
    char const *const *starts = sides[f].line_starts;
    return std::string(starts[i], starts[i + 1]);
  }
  // The classes of side F's middle lines.
  std::vector<lin> classes(int f) const {
    std::vector<lin> list;
    for (lin i = 0; i < sides[f].middle_lines; i++)
      list.push_back(class_at(&sides[f], sides[f].line_class, i));
    return list;
  }
  std::vector<std::string> middle(int f) const {
    std::vector<std::string> lines;
    for (lin i = 0; i < sides[f].middle_lines; i++) lines.push_back(line(f, i));
    return lines;
  }

  // The engine as the two-file run drives it.
  void run_engine() { script = ::run_engine(sides, &options, false, &flag_block); }
};

// Applies SCRIPT (increasing order) to OLD; INSERTED supplies side 1's lines.
template <typename T>
std::vector<T> apply_script(change_record const *script, std::vector<T> const &old,
                            std::vector<T> const &inserted) {
  std::vector<T> result;
  lin next0 = 0;
  for (change_record const *c = script; c; c = c->link) {
    for (; next0 < c->line0; next0++) result.push_back(old[next0]);
    for (lin k = 0; k < c->inserted; k++) result.push_back(inserted[c->line1 + k]);
    next0 += c->deleted;
  }
  for (; next0 < static_cast<lin>(old.size()); next0++) result.push_back(old[next0]);
  return result;
}

// The shape every script has: increasing, separated by equal unchanged gaps
// of at least one line, each change doing something.
inline void expect_script_shape(change_record const *script, lin n0, lin n1) {
  change_record const *prev = nullptr;
  for (change_record const *c = script; c; c = c->link) {
    EXPECT_GE(c->deleted + c->inserted, 1);
    EXPECT_GE(c->line0, 0);
    EXPECT_GE(c->line1, 0);
    EXPECT_LE(c->line0 + c->deleted, n0);
    EXPECT_LE(c->line1 + c->inserted, n1);
    EXPECT_FALSE(c->ignore);
    if (prev) {
      lin gap0 = c->line0 - (prev->line0 + prev->deleted);
      lin gap1 = c->line1 - (prev->line1 + prev->inserted);
      EXPECT_EQ(gap0, gap1);
      EXPECT_GE(gap0, 1);
    }
    prev = c;
  }
  // The unchanged lines before the first change and after the last pair up
  // too.
  if (script) {
    EXPECT_EQ(script->line0, script->line1);
  }
  if (prev) {
    EXPECT_EQ(n0 - (prev->line0 + prev->deleted), n1 - (prev->line1 + prev->inserted));
  }
}
