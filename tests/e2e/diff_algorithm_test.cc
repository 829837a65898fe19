// --diff-algorithm end to end: every algorithm's output applied by patch
// gives back the new file, on generated pairs and on the revisions of this
// repository's own files; on files whose functions were swapped, patience
// and histogram change no more lines than git's algorithms of those names;
// the ignore options and the statuses agree with the default's.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/gen_pairs.h"
#include "tests/support/lines.h"
#include "tests/support/run.h"

namespace {

// The usage test below spells out the same four names in its expected message, so a name added
// here has to be added there too.
char const *const algorithms[] = {"myers", "minimal", "patience", "histogram"};

std::string algorithm_option(char const *name) { return std::string("--diff-algorithm=") + name; }

// The headers of -u and -c output carry time stamps, and TZ=UTC0 makes them independent of the
// machine's zone. argv0 lets expected messages start with "diff: " wherever the binary lies.
run_result diff_of(std::vector<std::string> const &args) {
  run_options o;
  o.argv0 = "diff";
  o.args = args;
  o.env = {"LC_ALL=C", "TZ=UTC0"};
  return run_program("diff", o);
}

// Applies PATCH_TEXT to OLD_PATH with patch; the result, or "" on failure.
std::string patched(scratch_dir const &dir, std::string const &old_path,
                    std::string const &patch_text, std::string *trouble) {
  run_options o;
  // With -o the result goes to a file of its own, so OLD_PATH stays unchanged for the next style
  // or algorithm.
  o.args = {"-s", "--no-backup-if-mismatch", "-o", dir / "patched", old_path};
  o.stdin_data = patch_text;
  run_result r = run_program("/usr/bin/patch", o);
  // TROUBLE is written only on failure, so callers start with an empty string. An empty return
  // value alone does not show a failure, because the new file may itself be empty.
  if (r.status != 0) *trouble = r.out + r.err;
  return r.status == 0 ? read_file(dir / "patched") : std::string();
}

TEST(DiffAlgorithm, UnknownNamesAreUsageErrors) {
  std::string const valid =
      "Valid arguments are:\n  - 'myers'\n  - 'minimal'\n  - 'patience'\n  - 'histogram'\n"
      "diff: Try 'diff --help' for more information.\n";
  // The whole of standard error is compared, so the bad name has to be refused before a or b is
  // opened. "hist" fits only histogram and is refused all the same, although option names
  // themselves may be shortened.
  struct {
    char const *name;
    std::vector<std::string> args;
    std::string err;
  } const cases[] = {
      {"unknown name",
       {"--diff-algorithm=fast", "a", "b"},
       "diff: invalid argument 'fast' for '--diff-algorithm'\n" + valid},
      {"empty name",
       {"--diff-algorithm=", "a", "b"},
       "diff: invalid argument '' for '--diff-algorithm'\n" + valid},
      {"names are not abbreviated",
       {"--diff-algorithm=hist", "a", "b"},
       "diff: invalid argument 'hist' for '--diff-algorithm'\n" + valid},
      {"missing argument",
       {"a", "b", "--diff-algorithm"},
       "diff: option '--diff-algorithm' requires an argument\n"
       "diff: Try 'diff --help' for more information.\n"},
  };
  for (auto const &c : cases) {
    run_result r = diff_of(c.args);
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.status, 2) << c.name;
  }
}

// The algorithms may pick different matching lines, so no exact output is expected, only that
// patch turns file0 into file1. With -U0 there is no context to search by, and the line numbers
// alone must be right.
TEST(DiffAlgorithm, PatchGivesBackTheNewFileInEveryStyle) {
  for (pair_recipe const &recipe : standard_pairs()) {
    generated_pair pair = generate_pair(recipe);
    scratch_dir dir;
    std::string old_path = dir.write("old", pair.file0), new_path = dir.write("new", pair.file1);
    for (char const *algorithm : algorithms) {
      for (char const *style : {"--normal", "-u", "-c", "-U0"}) {
        SCOPED_TRACE(std::string(recipe.name) + " " + algorithm + " " + style);
        run_result d = diff_of({algorithm_option(algorithm), style, old_path, new_path});
        EXPECT_EQ(d.err, "");
        // Status 0 is right only for pairs that are equal byte for byte. A wrong status ends the
        // test, since there may be no usable patch to go on with.
        ASSERT_EQ(d.status, pair.file0 == pair.file1 ? 0 : 1);
        if (d.status == 0) continue;
        std::string trouble;
        EXPECT_TRUE(patched(dir, old_path, d.out, &trouble) == pair.file1) << trouble;
      }
    }
  }
}

// Runs git with ARGS in the source tree; false when that is not possible.
bool git_in_source(std::vector<std::string> args, std::string *out) {
  // -C is an option of git itself and has to stand before the subcommand, so {"rev-parse", "HEAD"}
  // becomes -C, the source directory, rev-parse, HEAD.
  args.insert(args.begin(), {"-C", LW_SOURCE_DIR});
  run_result r = run_program("/usr/bin/git", args);
  *out = r.out;
  return r.status == 0;
}

// Every revision of a few of this repository's files against the next,
// patched back: real edits, with the moves and repeated lines they bring.
TEST(DiffAlgorithm, PatchGivesBackEachRevisionOfThisRepositorysFiles) {
  std::string head;
  // The hash itself is not used; this call only finds out whether git can read a history, so that
  // an exported tree skips the test instead of failing it.
  if (!git_in_source({"rev-parse", "HEAD"}, &head)) GTEST_SKIP() << "no git history here";
  int pairs = 0;
  for (char const *path : {"src/diff/engine/search.cc", "src/diff/cli/options.cc",
                           "src/diff/formats/format_context.cc", "HACKING.md", "doc/diff.1",
                           "tests/e2e/diff_cli_test.cc"}) {
    std::string log;
    if (!git_in_source({"log", "--format=%H", "--max-count=12", "--", path}, &log)) continue;
    std::vector<std::string> revisions = split_lines(log);
    // The log lists the newest commit first. Revisions r0, r1, r2 give the pairs r1 to r0 and r2
    // to r1, and 12 revisions give at most 11 pairs; a single revision gives none.
    for (size_t k = 1; k < revisions.size(); k++) {
      std::string newer, older;
      std::string rev_new = revisions[k - 1].substr(0, 40), rev_old = revisions[k].substr(0, 40);
      // A file moved in between has no text at the older name.
      if (!git_in_source({"show", rev_old + ":" + path}, &older) ||
          !git_in_source({"show", rev_new + ":" + path}, &newer))
        continue;
      scratch_dir dir;
      std::string old_path = dir.write("old", older), new_path = dir.write("new", newer);
      for (char const *algorithm : algorithms) {
        SCOPED_TRACE(std::string(path) + " " + rev_old.substr(0, 8) + " " + algorithm);
        run_result d = diff_of({algorithm_option(algorithm), "-u", old_path, new_path});
        // Neighbouring revisions can hold the same text, for instance when only the file's mode
        // changed, and then diff must return 0.
        ASSERT_EQ(d.status, older == newer ? 0 : 1) << d.err;
        if (d.status == 0) continue;
        std::string trouble;
        EXPECT_TRUE(patched(dir, old_path, d.out, &trouble) == newer) << trouble;
      }
      pairs++;
    }
  }
  if (pairs == 0) GTEST_SKIP() << "no revisions to compare";
}

// Lines a unified diff adds or removes, headers aside.
int changed_lines(std::string const &unified) {
  // git's extra lines, such as "index", begin with neither sign, so its counts can be held against
  // diff's. A changed line whose own text began with "-- " or "++ " would pass for a header;
  // c_functions writes none.
  int count = 0;
  for (std::string const &line : split_lines(unified))
    if ((line[0] == '-' && line.rfind("--- ", 0) != 0) ||
        (line[0] == '+' && line.rfind("+++ ", 0) != 0))
      count++;
  return count;
}

// A C file of functions with bodies of their own, braces and blank lines
// in common.
std::string c_functions(std::vector<int> const &order, std::mt19937 &rng) {
  // Each function's first line and its factors occur in no other function: function 2 has 20, 21,
  // 22 and 23. These are unique lines that patience can anchor on, while braces and blank lines
  // repeat.
  std::string text = "#include <stdio.h>\n\n";
  for (int f : order) {
    std::string name = "f" + std::to_string(f);
    text += "static int " + name + "(int x)\n{\n";
    int statements = 2 + f % 5;
    for (int s = 0; s < statements; s++) {
      if (s % 3 == 2) text += "\n";
      text += "    x = x * " + std::to_string(f * 10 + s) + " + 1;\n";
      if (rng() % 3 == 0) text += "    if (x > 100)\n    {\n        x = 0;\n    }\n";
    }
    text += "    return x;\n}\n\n";
  }
  return text + "int main(void) { return 0; }\n";
}

TEST(DiffAlgorithm, SwappedFunctionsChangeNoMoreLinesThanGitsAlgorithm) {
  std::mt19937 rng(20261222);
  for (int round = 0; round < 12; round++) {
    int functions = 3 + round % 6;
    std::vector<int> order;
    for (int f = 0; f < functions; f++) order.push_back(f);
    std::vector<int> swapped = order;
    int a = rng() % functions, b = rng() % functions;
    // Swapping a function with itself would leave the order as it was, so its neighbour is taken,
    // wrapping at the end: with 4 functions, a = b = 3 gives b = 0.
    if (a == b) b = (a + 1) % functions;
    std::swap(swapped[a], swapped[b]);
    if (round % 3 == 2) std::swap(swapped[0], swapped[functions - 1]);
    unsigned seed = rng();
    std::mt19937 body0(seed), body1(seed);
    // The bodies are drawn per function in order, so both files give each
    // function the same body.
    std::string text0, text1;
    {
      std::vector<std::string> bodies(functions);
      // c_functions draws from the generator as it goes, so drawing again in another order would
      // change the bodies. Each call also adds its own include line and main, which therefore
      // repeat once per function.
      for (int f = 0; f < functions; f++) bodies[f] = c_functions({f}, body0);
      auto join = [&](std::vector<int> const &o) {
        std::string t;
        for (int f : o) t += bodies[f];
        return t;
      };
      text0 = join(order);
      text1 = join(swapped);
    }
    scratch_dir dir;
    std::string old_path = dir.write("old.c", text0), new_path = dir.write("new.c", text1);
    for (char const *algorithm : {"patience", "histogram"}) {
      SCOPED_TRACE("round " + std::to_string(round) + " " + algorithm);
      run_result ours = diff_of({algorithm_option(algorithm), "-u", old_path, new_path});
      ASSERT_EQ(ours.status, 1) << ours.err;
      // --no-index compares two plain paths and exits with 1 on differences, as diff does. The
      // next two switches keep configured colours and external diff tools from altering the lines
      // that changed_lines counts.
      run_result git = run_program(
          "/usr/bin/git", {"diff", "--no-index", "--no-color", "--no-ext-diff",
                           std::string("--diff-algorithm=") + algorithm, old_path, new_path});
      ASSERT_EQ(git.status, 1) << git.err;
      // This is an upper bound, since a smaller script is welcome; the patch check below makes
      // sure that it is also right.
      EXPECT_LE(changed_lines(ours.out), changed_lines(git.out)) << ours.out << git.out;
      std::string trouble;
      EXPECT_TRUE(patched(dir, old_path, ours.out, &trouble) == text1) << trouble;
    }
  }
}

// Under each ignore option the anchored algorithms find the same status as
// the default, and their output applied to the old file gives a file that
// equals the new one under that option.
TEST(DiffAlgorithm, IgnoreOptionsHoldForEveryAlgorithm) {
  std::string const old_text =
      "int main()\n{\n\treturn 0;\n}\n\nint f()\n{\n  return 1;   \n}\r\n# note\n";
  struct {
    char const *name;
    std::string new_text;
    std::vector<std::string> options;
  } const cases[] = {
      {"case only",
       "INT MAIN()\n{\n\tRETURN 0;\n}\n\nint f()\n{\n  return 1;   \n}\r\n# note\n",
       {"-i"}},
      {"tab expansion",
       "int main()\n{\n        return 0;\n}\n\nint f()\n{\n  return 1;   \n}\r\n# note\n",
       {"-E"}},
      {"trailing space",
       "int main()\n{\n\treturn 0;\n}\n\nint f()\n{\n  return 1;\n}\r\n# note\n",
       {"-Z"}},
      {"amount of space",
       "int  main()\n{\n return 0;\n}\n\nint f()\n{\n  return 1;\n}\r\n# note\n",
       {"-b"}},
      {"all space", "intmain()\n{\nreturn0;\n}\n\nint f()\n{\n  return 1;\n}\r\n# note\n", {"-w"}},
      {"blank lines and a real change",
       "int main()\n{\n\n\treturn 0;\n}\nint g()\n{\n  return 1;   \n}\r\n# note\n",
       {"-B"}},
      {"matching lines",
       "int main()\n{\n\treturn 0;\n}\n\nint f()\n{\n  return 1;   \n}\r\n# other\n",
       {"-I", "^#"}},
      {"carriage returns",
       "int main()\n{\n\treturn 0;\n}\n\nint f()\n{\n  return 1;   \n}\n# note\n",
       {"--strip-trailing-cr"}},
      {"space and a moved function",
       "int f()\n{\n  return  1;\n}\r\n\nint main()\n{\n\treturn 0;\n}\n# note\n",
       {"-b"}},
  };
  for (auto const &c : cases) {
    scratch_dir dir;
    std::string old_path = dir.write("old", old_text), new_path = dir.write("new", c.new_text);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-u", old_path, new_path});
    run_result myers = diff_of(args);
    for (char const *algorithm : algorithms) {
      SCOPED_TRACE(std::string(c.name) + " " + algorithm);
      std::vector<std::string> with = args;
      with.insert(with.begin(), algorithm_option(algorithm));
      run_result d = diff_of(with);
      EXPECT_EQ(d.err, "");
      EXPECT_EQ(d.status, myers.status);
      // Where all differences are ignored there is nothing to patch. That should leave the renamed
      // function under -B and the moved one under -b to go on from here.
      if (d.status != 1) continue;
      std::string trouble, result = patched(dir, old_path, d.out, &trouble);
      ASSERT_EQ(trouble, "");
      std::string result_path = dir.write("result", result);
      // Lines that differ only in what is ignored may keep their old spelling in the patched file,
      // so its bytes need not equal the new file's. Comparing the two again under the same
      // options, with the default algorithm, must find nothing.
      std::vector<std::string> check = c.options;
      check.insert(check.end(), {result_path, new_path});
      EXPECT_EQ(diff_of(check).status, 0) << d.out;
    }
  }
}

}  // namespace
