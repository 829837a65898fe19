// Round trips of diff -u and -c through real clients: for generated pairs and
// several context sizes, patch applied to file 0 gives file 1 exactly, and
// git apply in a scratch repository accepts the unified output the same way.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/gen_pairs.h"
#include "tests/support/lines.h"
#include "tests/support/run.h"

namespace {

int const context_sizes[] = {0, 1, 3, 10};

// The standard table plus scattered edits at densities that put the gaps
// between changes on both sides of 2 x context for every size above.
std::vector<pair_recipe> round_trip_pairs() {
  std::vector<pair_recipe> pairs = standard_pairs();
  static char const *const names[] = {"gaps 1", "gaps 2", "gaps 3", "gaps 4",
                                      "gaps 5", "gaps 6", "gaps 7", "gaps 8"};
  for (int k = 0; k < 8; k++)
    pairs.push_back({names[k], static_cast<uint32_t>(300 + k), 90, 0, CHANGE_SCATTERED, 3 + 3 * k,
                     k % 3 == 2 ? PAIR_NO_NEWLINE_0 : 0u});
  return pairs;
}

// A small applier of the context format, reading empty sections the way the
// format defines them: a range "N" over no lines means "after line N". It
// checks every old line against FILE0 and returns false on any mismatch.
bool apply_context_diff(std::string const &file0, std::string const &diff, std::string *result) {
  std::vector<std::string> const old_lines = split_lines(file0);
  std::vector<std::string> lines = split_lines(diff);
  // A missing-newline marker takes the newline off the line before it.
  std::vector<std::string> body;
  for (size_t i = 2; i < lines.size(); i++) {
    if (lines[i].rfind("\\ ", 0) == 0) {
      if (body.empty() || body.back().empty() || body.back().back() != '\n') return false;
      body.back().pop_back();
    } else {
      body.push_back(lines[i]);
    }
  }
  auto range_first = [](std::string const &line, size_t skip) { return atol(line.c_str() + skip); };
  size_t cursor = 0;  // next old line to copy
  result->clear();
  size_t i = 0;
  while (i < body.size()) {
    if (body[i].rfind("***************", 0) != 0) return false;
    if (++i >= body.size() || body[i].rfind("*** ", 0) != 0) return false;
    long old_first = range_first(body[i++], 4);
    std::vector<std::string> old_section, new_section;
    while (i < body.size() && body[i].rfind("--- ", 0) != 0) old_section.push_back(body[i++]);
    if (i >= body.size()) return false;
    i++;
    while (i < body.size() && body[i].rfind("***************", 0) != 0)
      new_section.push_back(body[i++]);
    // Each section line is a flag, a space, then the text.
    std::vector<std::string> expected_old, replacement;
    if (!old_section.empty()) {
      for (auto const &l : old_section) expected_old.push_back(l.substr(2));
    } else {
      for (auto const &l : new_section)
        if (l[0] != '+') expected_old.push_back(l.substr(2));
    }
    if (!new_section.empty()) {
      for (auto const &l : new_section) replacement.push_back(l.substr(2));
    } else {
      for (auto const &l : old_section)
        if (l[0] != '-') replacement.push_back(l.substr(2));
    }
    size_t start = expected_old.empty() ? old_first : old_first - 1;  // 0-based
    if (start < cursor || start + expected_old.size() > old_lines.size()) return false;
    while (cursor < start) *result += old_lines[cursor++];
    for (auto const &l : expected_old)
      if (old_lines[cursor++] != l) return false;
    for (auto const &l : replacement) *result += l;
  }
  while (cursor < old_lines.size()) *result += old_lines[cursor++];
  return true;
}

// True when some hunk of a context diff deletes without inserting: its new
// range line is followed by the next hunk or the end.
bool has_deletion_only_hunk(std::string const &diff) {
  std::vector<std::string> lines = split_lines(diff);
  for (size_t i = 2; i < lines.size(); i++)
    if (lines[i].rfind("--- ", 0) == 0 && lines[i].find(" ----") != std::string::npos &&
        (i + 1 == lines.size() || lines[i + 1].rfind("***************", 0) == 0))
      return true;
  return false;
}

std::string describe(pair_recipe const &recipe, std::string const &style, int context) {
  return std::string(recipe.name) + ", " + style + " " + std::to_string(context);
}

TEST(DiffContextRoundTrip, PatchRebuildsSecondFile) {
  for (pair_recipe const &recipe : round_trip_pairs()) {
    generated_pair pair = generate_pair(recipe);
    scratch_dir dir;
    std::string const p0 = dir.write("file0", pair.file0);
    std::string const p1 = dir.write("file1", pair.file1);
    for (char const *style : {"-U", "-C"}) {
      for (int context : context_sizes) {
        std::string const what = describe(recipe, style, context);
        run_result d = run_program("diff", {style + std::to_string(context), p0, p1});
        ASSERT_EQ(d.err, "") << what;
        ASSERT_EQ(d.status, pair.file0 == pair.file1 ? 0 : 1) << what;
        if (d.status == 0) {
          EXPECT_EQ(d.out, "") << what;
          continue;
        }
        if (style[1] == 'C') {
          std::string applied;
          EXPECT_TRUE(apply_context_diff(pair.file0, d.out, &applied) && applied == pair.file1)
              << what << ", local applier\n"
              << d.out;
          // With no context, "--- N ----" over no lines reads to patch as
          // line N itself, so it cannot apply a hunk that only deletes.
          if (context == 0 && has_deletion_only_hunk(d.out)) continue;
        }
        std::string const patch_file = dir.write("p", d.out);
        std::string const result = dir / "result";
        run_result p = run_program("/usr/bin/patch", {"-s", "-f", "--no-backup-if-mismatch", "-o",
                                                      result, p0, patch_file});
        EXPECT_EQ(p.status, 0) << what << "\n" << p.out << p.err << d.out;
        EXPECT_TRUE(read_file(result) == pair.file1) << what << "\n" << d.out;
        remove_tree(result);
      }
    }
  }
}

run_result git(std::string const &repo, std::vector<std::string> args) {
  run_options o;
  o.args = std::move(args);
  o.cwd = repo;
  o.env = {"HOME=" + repo, "GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=/dev/null"};
  return run_program("/usr/bin/git", o);
}

TEST(DiffContextRoundTrip, GitApplyAcceptsUnified) {
  scratch_dir dir;
  std::string const repo = dir / "repo";
  make_dirs(repo);
  run_result init = git(repo, {"init", "-q"});
  ASSERT_EQ(init.status, 0) << init.err;
  for (pair_recipe const &recipe : round_trip_pairs()) {
    generated_pair pair = generate_pair(recipe);
    // A hunk from or to nothing reads to git as creating or deleting the file.
    if (pair.file0 == pair.file1 || pair.file0.empty() || pair.file1.empty()) continue;
    std::string const p0 = dir.write("file0", pair.file0);
    std::string const p1 = dir.write("file1", pair.file1);
    for (int context : context_sizes) {
      std::string const what = describe(recipe, "-U", context);
      std::string const target = repo + "/f";
      write_file(target, pair.file0);
      run_result d = run_program(
          "diff", {"-U" + std::to_string(context), "--label", "a/f", "--label", "b/f", p0, p1});
      ASSERT_EQ(d.status, 1) << what << d.err;
      std::string const patch_file = dir.write("p.diff", d.out);
      std::vector<std::string> args = {"apply", "--whitespace=nowarn"};
      if (context == 0) args.push_back("--unidiff-zero");
      args.push_back(patch_file);
      run_result a = git(repo, args);
      EXPECT_EQ(a.status, 0) << what << "\n" << a.err << d.out;
      EXPECT_TRUE(read_file(target) == pair.file1) << what << "\n" << d.out;
    }
  }
}

}  // namespace
