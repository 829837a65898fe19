// trimerge against real clients and an independent merge: on generated
// triples (a base and two independent edits of it), every ed script applied
// to MYFILE by ed gives exactly the text of `trimerge -m` with the same
// option, and that text equals a merge computed here from the edits
// themselves, so no line of any input is lost or duplicated.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

typedef std::vector<std::string> lines;

// One edit of the base: lines [first, first + count) (1-based) replaced
// by TEXT; COUNT 0 inserts before line FIRST.
struct edit {
  int first;
  int count;
  lines text;
};

// The base lines from FIRST to LAST, inclusive.
lines slice(lines const &base, int first, int last) {
  lines out;
  for (int i = first; i <= last; i++) out.push_back(base[i - 1]);
  return out;
}

// BASE[first..last] with those of EDITS that fall inside applied.
lines apply_within(lines const &base, std::vector<edit> const &edits, int first, int last) {
  lines out;
  int next = first;
  for (auto const &e : edits) {
    if (e.first < first || e.first > last + 1) continue;
    for (; next < e.first; next++) out.push_back(base[next - 1]);
    out.insert(out.end(), e.text.begin(), e.text.end());
    next = e.first + e.count;
  }
  for (; next <= last; next++) out.push_back(base[next - 1]);
  return out;
}

std::string join(lines const &l) {
  std::string s;
  for (auto const &x : l) s += x;
  return s;
}

struct merge_mode {
  bool show_2nd, flagging, overlap_only, simple_only;
};

// The merge a three-way tool must give, computed from the edits: edits of
// either side whose base ranges overlap or touch (no unchanged base line
// between them) form one region, and each region is settled by who
// changed it. Returns the text; *CONFLICTS tells whether brackets were
// written.
std::string expected_merge(lines const &base, std::vector<edit> const &mine,
                           std::vector<edit> const &yours, merge_mode mode, bool *conflicts) {
  struct span {
    int first, last, side;
  };
  std::vector<span> spans;
  for (auto const &e : mine) spans.push_back({e.first, e.first + e.count - 1, 0});
  for (auto const &e : yours) spans.push_back({e.first, e.first + e.count - 1, 1});
  std::sort(spans.begin(), spans.end(),
            [](span const &a, span const &b) { return a.first < b.first; });
  std::string out;
  *conflicts = false;
  int next = 1;
  size_t i = 0;
  while (i < spans.size()) {
    int first = spans[i].first, last = spans[i].last;
    bool changed[2] = {false, false};
    for (; i < spans.size() && spans[i].first <= last + 1; i++) {
      last = std::max(last, spans[i].last);
      changed[spans[i].side] = true;
    }
    for (; next < first; next++) out += base[next - 1];
    std::string m = join(apply_within(base, mine, first, last));
    std::string y = join(apply_within(base, yours, first, last));
    std::string o = join(slice(base, first, last));
    if (!changed[1]) {
      out += m;
    } else if (!changed[0]) {
      out += mode.overlap_only ? m : y;
    } else if (m == y) {
      if (mode.show_2nd) {
        out += "<<<<<<< o\n" + o + "=======\n" + y + ">>>>>>> y\n";
        *conflicts = true;
      } else {
        out += m;
      }
    } else if (mode.simple_only) {
      out += m;
    } else if (mode.flagging) {
      out += "<<<<<<< m\n" + m;
      if (mode.show_2nd) out += "||||||| o\n" + o;
      out += "=======\n" + y + ">>>>>>> y\n";
      *conflicts = true;
    } else {
      out += y;
    }
    next = last + 1;
  }
  for (; next <= static_cast<int>(base.size()); next++) out += base[next - 1];
  return out;
}

// Lines no other line of the triple equals (so that diff has only one way
// to align each file with the base), some of them starting with a dot.
std::string fresh_line(std::mt19937 &rng, char const *who, int *counter) {
  int n = (*counter)++;
  switch (rng() % 8) {
    case 0:
      return ".\n";
    case 1:
      return "." + std::string(who) + " " + std::to_string(n) + "\n";
    default:
      return std::string(who) + " " + std::to_string(n) + "\n";
  }
}

// Edits of BASE (N lines) with at least one unchanged line between any two.
std::vector<edit> random_edits(std::mt19937 &rng, int n, char const *who, int *counter) {
  std::vector<edit> edits;
  int at = 1 + rng() % 4;
  while (at <= n + 1) {
    edit e;
    e.first = at;
    e.count = std::min<int>(rng() % 4, n + 1 - at);
    int added = rng() % 4;
    if (e.count == 0 && added == 0) added = 1;
    for (int k = 0; k < added; k++) e.text.push_back(fresh_line(rng, who, counter));
    edits.push_back(e);
    at = e.first + e.count + 1 + rng() % 6;
  }
  return edits;
}

struct triple {
  lines base;
  std::vector<edit> mine, yours;
};

triple random_triple(std::mt19937 &rng, bool overlapping) {
  triple t;
  int n = 5 + rng() % 40;
  for (int i = 1; i <= n; i++)
    t.base.push_back((rng() % 4 == 0 ? ".base " : "base ") + std::to_string(i) + "\n");
  int counter = 0;
  t.mine = random_edits(rng, n, "mine", &counter);
  if (overlapping) {
    t.yours = random_edits(rng, n, "yours", &counter);
    // Now and then the same change on both sides.
    for (auto &e : t.yours)
      for (auto const &m : t.mine)
        if (m.first == e.first && m.count == e.count && rng() % 2) e.text = m.text;
    return t;
  }
  // Your edits go only where mine leave at least one unchanged line on
  // each side, so that no region is changed by both.
  std::vector<bool> near_mine(n + 2, false);
  for (auto const &m : t.mine)
    for (int l = m.first - 1; l <= m.first + m.count; l++)
      if (l >= 0 && l <= n + 1) near_mine[l] = true;
  for (auto const &e : random_edits(rng, n, "yours", &counter)) {
    bool clear = true;
    for (int l = e.first - 1; l <= e.first + e.count; l++)
      if (l >= 0 && l <= n + 1 && near_mine[l]) clear = false;
    if (clear) t.yours.push_back(e);
  }
  return t;
}

run_result trimerge(scratch_dir const &dir, std::vector<std::string> args) {
  run_options o;
  o.args = args;
  o.args.insert(o.args.end(), {"m", "o", "y"});
  o.argv0 = "trimerge";
  o.cwd = dir.path();
  o.env = {"LC_ALL=C", "LANGUAGE", "POSIXLY_CORRECT"};
  return run_program("trimerge", o);
}

void write_triple(scratch_dir const &dir, triple const &t) {
  dir.write("o", join(t.base));
  dir.write("m", join(apply_within(t.base, t.mine, 1, t.base.size())));
  dir.write("y", join(apply_within(t.base, t.yours, 1, t.base.size())));
}

std::string describe(triple const &t) {
  return "base:\n" + join(t.base) + "mine:\n" +
         join(apply_within(t.base, t.mine, 1, t.base.size())) + "yours:\n" +
         join(apply_within(t.base, t.yours, 1, t.base.size()));
}

struct option_case {
  char const *option;  // the ed-script style; with -m the same merge
  merge_mode mode;
};

option_case const styles[] = {
    {"-e", {false, false, false, false}}, {"-E", {false, true, false, false}},
    {"-A", {true, true, false, false}},   {"-x", {false, false, true, false}},
    {"-X", {false, true, true, false}},   {"-3", {false, false, false, true}},
};

TEST(TrimergeRoundTrip, NoOverlapMergesBothEdits) {
  std::mt19937 rng(2026);
  for (int round = 0; round < 40; round++) {
    scratch_dir dir;
    triple t = random_triple(rng, false);
    write_triple(dir, t);
    // No region is changed by both, so the merge is the base with both
    // sets of edits applied.
    std::vector<edit> both = t.mine;
    both.insert(both.end(), t.yours.begin(), t.yours.end());
    std::sort(both.begin(), both.end(),
              [](edit const &a, edit const &b) { return a.first < b.first; });
    std::string want = join(apply_within(t.base, both, 1, t.base.size()));
    run_result r = trimerge(dir, {"-m"});
    EXPECT_EQ(r.out, want) << describe(t);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0) << describe(t);
  }
}

// Each ed script, applied by ed, against -m with the same style, and both
// against the merge computed from the edits.
TEST(TrimergeRoundTrip, EdScriptsEqualTheMerge) {
  std::mt19937 rng(7);
  for (int round = 0; round < 40; round++) {
    scratch_dir dir;
    triple t = random_triple(rng, round % 4 != 0);
    write_triple(dir, t);
    for (auto const &s : styles) {
      bool conflicts;
      std::string want = expected_merge(t.base, t.mine, t.yours, s.mode, &conflicts);
      run_result merged = trimerge(dir, {"-m", s.option});
      EXPECT_EQ(merged.out, want) << s.option << "\n" << describe(t);
      EXPECT_EQ(merged.status, conflicts ? 1 : 0) << s.option;

      run_result script = trimerge(dir, {"-i", s.option});
      EXPECT_EQ(script.status, merged.status) << s.option;
      EXPECT_EQ(script.err, "");
      std::string copy = dir.write("edited", read_file(dir / "m"));
      run_options ed;
      ed.args = {"-s", copy};
      ed.stdin_data = script.out;
      run_result applied = run_program("/usr/bin/ed", ed);
      EXPECT_EQ(applied.status, 0) << s.option << "\n" << script.out;
      EXPECT_EQ(applied.err, "") << s.option << "\n" << script.out;
      EXPECT_EQ(read_file(copy), merged.out) << s.option << "\n" << script.out << describe(t);
    }
    bool conflicts;
    run_result plain = trimerge(dir, {"-m"});
    EXPECT_EQ(plain.out, expected_merge(t.base, t.mine, t.yours, styles[2].mode, &conflicts))
        << describe(t);
    EXPECT_EQ(plain.status, conflicts ? 1 : 0);
  }
}

// Files of a few repeated lines, where diff has many ways to align them:
// whatever blocks result, each ed script applied by ed gives the text of
// -m with the same style, and with the same exit status.
TEST(TrimergeRoundTrip, EdScriptsEqualTheMergeOnRepeatedLines) {
  std::mt19937 rng(99);
  char const *const pool[] = {"a\n", "b\n", "c\n", ".\n", ".a\n", "\n"};
  auto random_text = [&](int n) {
    std::string text;
    for (int i = 0; i < n; i++) text += pool[rng() % 6];
    return text;
  };
  // An edit of TEXT: each line kept, dropped, replaced or followed by a new one.
  auto edit_of = [&](std::string const &text) {
    std::string out;
    size_t start = 0;
    while (start < text.size()) {
      size_t nl = text.find('\n', start);
      std::string line = text.substr(start, nl + 1 - start);
      start = nl + 1;
      switch (rng() % 8) {
        case 0:
          break;
        case 1:
          out += pool[rng() % 6];
          break;
        case 2:
          out += line;
          out += pool[rng() % 6];
          break;
        default:
          out += line;
      }
    }
    return out;
  };
  for (int round = 0; round < 30; round++) {
    scratch_dir dir;
    std::string base = random_text(3 + rng() % 15);
    dir.write("o", base);
    dir.write("m", edit_of(base));
    dir.write("y", edit_of(base));
    std::string shown =
        "base:\n" + base + "mine:\n" + read_file(dir / "m") + "yours:\n" + read_file(dir / "y");
    for (auto const &s : styles) {
      run_result merged = trimerge(dir, {"-m", s.option});
      ASSERT_LE(merged.status, 1) << merged.err;
      run_result script = trimerge(dir, {"-i", s.option});
      EXPECT_EQ(script.status, merged.status) << s.option << "\n" << shown;
      std::string copy = dir.write("edited", read_file(dir / "m"));
      run_options ed;
      ed.args = {"-s", copy};
      ed.stdin_data = script.out;
      run_result applied = run_program("/usr/bin/ed", ed);
      EXPECT_EQ(applied.status, 0) << s.option << "\n" << script.out;
      EXPECT_EQ(read_file(copy), merged.out) << s.option << "\n" << script.out << shown;
    }
  }
}

}  // namespace
