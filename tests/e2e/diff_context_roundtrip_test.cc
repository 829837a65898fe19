// Round trips of diff -u and -c through real clients: for generated pairs and
// several context sizes, patch applied to file 0 gives file 1 exactly, and
// git apply in a scratch repository accepts the unified output the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/gen_pairs.h"
#include "tests/support/run.h"

namespace {

int const context_sizes[] = {0, 1, 3, 10};

// The standard table plus scattered edits at densities that put the gaps
// between changes on both sides of 2 x context for every size above.
std::vector<pair_spec> round_trip_pairs() {
  std::vector<pair_spec> pairs = standard_pairs();
  static char const *const names[] = {"gaps 1", "gaps 2", "gaps 3", "gaps 4",
                                      "gaps 5", "gaps 6", "gaps 7", "gaps 8"};
  for (int k = 0; k < 8; k++)
    pairs.push_back({names[k], static_cast<uint32_t>(300 + k), 90, 0, CHANGE_SCATTERED,
                     3 + 3 * k, k % 3 == 2 ? PAIR_NO_NEWLINE_0 : 0u});
  return pairs;
}

std::string describe(pair_spec const &spec, std::string const &style, int context) {
  return std::string(spec.name) + ", " + style + " " + std::to_string(context);
}

TEST(DiffContextRoundTrip, PatchRebuildsSecondFile) {
  for (pair_spec const &spec : round_trip_pairs()) {
    generated_pair pair = generate_pair(spec);
    scratch_dir dir;
    std::string const p0 = dir.write("file0", pair.file0);
    std::string const p1 = dir.write("file1", pair.file1);
    for (char const *style : {"-U", "-C"}) {
      for (int context : context_sizes) {
        std::string const what = describe(spec, style, context);
        run_result d = run_program("diff", {style + std::to_string(context), p0, p1});
        ASSERT_EQ(d.err, "") << what;
        ASSERT_EQ(d.status, pair.file0 == pair.file1 ? 0 : 1) << what;
        if (d.status == 0) {
          EXPECT_EQ(d.out, "") << what;
          continue;
        }
        std::string const patch_file = dir.write("p", d.out);
        std::string const result = dir / "result";
        run_result p = run_program("/usr/bin/patch", {"-s", "-f", "--no-backup-if-mismatch",
                                                      "-o", result, p0, patch_file});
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
  for (pair_spec const &spec : round_trip_pairs()) {
    generated_pair pair = generate_pair(spec);
    // A hunk from or to nothing reads to git as creating or deleting the file.
    if (pair.file0 == pair.file1 || pair.file0.empty() || pair.file1.empty()) continue;
    std::string const p0 = dir.write("file0", pair.file0);
    std::string const p1 = dir.write("file1", pair.file1);
    for (int context : context_sizes) {
      std::string const what = describe(spec, "-U", context);
      std::string const target = repo + "/f";
      write_file(target, pair.file0);
      run_result d = run_program("diff", {"-U" + std::to_string(context), "--label", "a/f",
                                          "--label", "b/f", p0, p1});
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
