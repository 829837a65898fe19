// The directory merge driven directly with a recording handler and a
// collation that this test controls: the order of the pairs handed on,
// exact-match preference, the starting file, and the byte-order fallback
// after a collation failure in a sort or in the merge itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "src/diff/cli/settings.h"
#include "src/diff/tree/dirs.h"
#include "tests/support/files.h"

// This program's collation: the reverse of byte order, so that the locale
// order and the byte order are told apart, failing with EINVAL when its
// two names are a pair listed in failing_pairs (or one of them is a name
// listed in failing_names).
static std::set<std::pair<std::string, std::string>> failing_pairs;
// Each test that fills these sets empties them at its end, as the collation below reads them for
// the whole program.
static std::set<std::string> failing_names;

// Defined in the program itself, this takes the place of the C library's strcoll for the code
// under test.
extern "C" int strcoll(char const *a, char const *b) noexcept {
  // Pairs are looked up both ways round, since a sort may pass its two names in either order.
  if (failing_names.count(a) || failing_names.count(b) || failing_pairs.count({a, b}) ||
      failing_pairs.count({b, a}))
    errno = EINVAL;
  // A result is returned even on failure, as strcoll has no error value: errno is the only sign,
  // and this function never clears it.
  return -strcmp(a, b);
}

namespace {

// One log for all levels of a walk, in the order the names arrive; it is emptied before each walk.
std::vector<std::string> handed;

std::string show(char const *name) { return name ? name : "-"; }

int recording_handler(file_pair const *pair, char const *name0, char const *name1);

// The side owns a copy of the name, to be freed by release_sides. A failed assertion here leaves
// this function only, not the test that called it.
void fill_side(input_file *side, std::string const &name) {
  memset(side, 0, sizeof *side);
  side->name = strdup(name.c_str());
  side->desc = FD_NOT_OPENED;
  ASSERT_EQ(stat(side->name, &side->stat), 0) << name;
}

// Call it after diff_dirs has returned, because the handler builds the nested paths from these
// names.
void release_sides(file_pair *pair) {
  free(const_cast<char *>(pair->side[0].name));
  free(const_cast<char *>(pair->side[1].name));
}

// Directories named "sub*" on both sides are walked, like -r does.
int recording_handler(file_pair const *pair, char const *name0, char const *name1) {
  std::string prefix;
  // Two spaces for each parent, so a pair one level down is logged as "  f f".
  for (file_pair const *p = pair->parent; p; p = p->parent) prefix += "  ";
  // Logged before going down, so "sub sub" comes ahead of what is inside it.
  handed.push_back(prefix + show(name0) + " " + show(name1));
  if (name0 && name1 && strncmp(name0, "sub", 3) == 0) {
    file_pair nested;
    // This link is what the indentation counts; the outer pair stays alive because the nested walk
    // ends before this call returns.
    nested.parent = pair;
    fill_side(&nested.side[0], std::string(pair->side[0].name) + "/" + name0);
    fill_side(&nested.side[1], std::string(pair->side[1].name) + "/" + name1);
    int status = diff_dirs(&nested, recording_handler);
    release_sides(&nested);
    return status;
  }
  // A name on one side alone counts as a difference, so the walk's status can be checked too.
  return name0 && name1 ? 0 : 1;
}

struct merge_case {
  char const *title;
  std::vector<std::string> side0, side1;  // files; "sub/x" makes a subdirectory
  // Pairs of names whose collation fails, whichever comes first.
  std::vector<std::pair<std::string, std::string>> fail_on_pair;
  std::vector<std::string> fail_on_name;
  bool fold_case;
  char const *start;
  // Side 0's name, a space, side 1's name, with "-" where a side has none.
  std::vector<std::string> expected;
  int notices;  // "cannot compare file names" lines expected
};

void build(scratch_dir const &dir, std::string const &side, std::vector<std::string> const &names) {
  make_dirs(dir / side);
  // The files are empty, as the handler never reads them.
  for (auto const &n : names) dir.write(side + "/" + n, "");
}

TEST(DiffDirsMerge, Cases) {
  // The collation is reversed, so the first case starts at e and ends at a. In the case that fails
  // while merging, e, d and c are already handed on when a meets b; the rest goes on in byte
  // order, so "a -" comes before "- b", and no name is repeated. When p and q fail at once, the
  // whole list is in byte order: a, b, p, q.
  merge_case const cases[] = {
      {"locale order when collation works",
       {"a", "c", "e"},
       {"b", "c", "d"},
       {},
       {},
       false,
       nullptr,
       {"e -", "- d", "c c", "- b", "a -"},
       0},
      {"failure while sorting falls back to byte order",
       {"m", "a", "z"},
       {"a", "z"},
       {},
       {"m"},
       false,
       nullptr,
       {"a a", "m -", "z z"},
       1},
      {"failure while merging hands every name once",
       {"a", "c", "e"},
       {"b", "c", "d"},
       {{"a", "b"}},
       {},
       false,
       nullptr,
       {"e -", "- d", "c c", "a -", "- b"},
       1},
      {"failure on the first merge comparison",
       {"p", "a"},
       {"q", "b"},
       {{"p", "q"}},
       {},
       false,
       nullptr,
       {"a -", "- b", "p -", "- q"},
       1},
      {"a nested walk does not bring back the locale order",
       {"m", "sub/f", "x", "y"},
       {"sub/f", "y"},
       {},
       {"m"},
       false,
       nullptr,
       {"m -", "sub sub", "  f f", "x -", "y y"},
       1},
      {"a nested walk tries the locale order again",
       {"m", "sub/f", "sub/g"},
       {"sub/f", "sub/g"},
       {},
       {"m"},
       false,
       nullptr,
       {"m -", "sub sub", "  g g", "  f f"},
       1},
      {"case folding pairs different spellings",
       {"README"},
       {"readme"},
       {},
       {},
       true,
       nullptr,
       {"README readme"},
       0},
      {"exact namesake preferred on side 0",
       {"A", "a"},
       {"a"},
       {},
       {},
       true,
       nullptr,
       {"a a", "A -"},
       0},
      {"exact namesake preferred on side 1",
       {"a"},
       {"A", "a"},
       {},
       {},
       true,
       nullptr,
       {"a a", "- A"},
       0},
      {"starting file at the top level only",
       {"a", "b", "sub/a", "sub/b"},
       {"b", "c", "sub/a", "sub/b"},
       {},
       {},
       true,
       "b",
       {"b b", "- c", "sub sub", "  a a", "  b b"},
       0},
  };
  for (auto const &c : cases) {
    scratch_dir dir;
    build(dir, "0", c.side0);
    build(dir, "1", c.side1);
    failing_pairs =
        std::set<std::pair<std::string, std::string>>(c.fail_on_pair.begin(), c.fail_on_pair.end());
    failing_names = std::set<std::string>(c.fail_on_name.begin(), c.fail_on_name.end());
    // The merge reads these two from the global settings, which are put back to their defaults
    // after the loop.
    settings.ignore_file_name_case = c.fold_case;
    settings.starting_file = c.start;
    file_pair top;
    top.parent = nullptr;
    fill_side(&top.side[0], dir / "0");
    fill_side(&top.side[1], dir / "1");
    handed.clear();
    // Captured for each case, so that the notices of one are not counted in the next.
    testing::internal::CaptureStderr();
    diff_dirs(&top, recording_handler);
    release_sides(&top);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(handed, c.expected) << c.title;
    int notices = 0;
    // The search resumes one character past the last match, so each notice is counted once.
    for (size_t at = 0; (at = err.find("cannot compare file names", at)) != std::string::npos; at++)
      notices++;
    EXPECT_EQ(notices, c.notices) << c.title << "\n" << err;
  }
  failing_pairs.clear();
  failing_names.clear();
  settings = {};
}

TEST(DiffDirsMerge, FailureNoticeNamesBothNames) {
  scratch_dir dir;
  build(dir, "0", {"m", "n"});
  // With side 1 empty, the only names to collate are m and n on side 0, so the failure comes from
  // sorting.
  build(dir, "1", {});
  failing_names = {"m"};
  file_pair top;
  top.parent = nullptr;
  fill_side(&top.side[0], dir / "0");
  fill_side(&top.side[1], dir / "1");
  handed.clear();
  testing::internal::CaptureStderr();
  // Both names lack a partner, so the handler returns 1 for them.
  EXPECT_EQ(diff_dirs(&top, recording_handler), 1);
  release_sides(&top);
  std::string err = testing::internal::GetCapturedStderr();
  failing_names.clear();
  // The order of the two names is left open, since it depends on how the sort compares them.
  EXPECT_NE(err.find(": cannot compare file names '"), std::string::npos) << err;
  EXPECT_NE(err.find("': Invalid argument\n"), std::string::npos) << err;
}

}  // namespace
