// Pairs large enough to be mapped, hashed on two threads and classified a
// window at a time: the line stage gives back the pages of side 1 it is done
// with, and the output reads them again from the file. What it prints must
// be the text as prepared: carriage returns stripped, the appended newline
// of an incomplete last line, under the modes that follow side 0 and those
// that look every line up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cases.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// Lines of a pair of a few megabytes, more than the windows the line stage
// gives back at a time.
constexpr int LINES = 150000;

std::string old_line(int i) {
  return "line " + std::to_string(i) + " of the large pair, with some words";
}
std::string new_line(int i) { return "LINE " + std::to_string(i) + " changed on the new side"; }

// Changed near the start, across the middle and at the very end.
std::vector<int> const changed = {3, 70000, 70001, 140000, LINES - 1};

struct large_pair {
  std::string file0, file1, normal;
};

// The pair with line ends EOL0 and EOL1 (CR LF as "\r\n"), CR LF only from
// line CRLF_FROM on, and the last lines without newline when INCOMPLETE;
// NORMAL is the normal output with carriage returns stripped.
large_pair make_pair(int crlf_from, bool incomplete) {
  large_pair p;
  size_t next = 0;
  for (int i = 0; i < LINES; i++) {
    bool last = i == LINES - 1;
    std::string end = last && incomplete ? "" : i >= crlf_from ? "\r\n" : "\n";
    bool is_changed = next < changed.size() && changed[next] == i;
    p.file0 += old_line(i) + end;
    p.file1 += (is_changed ? new_line(i) : old_line(i)) + end;
    if (!is_changed) continue;
    // Changes on consecutive lines are one hunk.
    int first = i, count = 1;
    while (next + count < changed.size() && changed[next + count] == first + count) count++;
    if (count > 1) {
      std::string range = std::to_string(first + 1) + "," + std::to_string(first + count);
      p.normal += range + "c" + range + "\n";
    } else {
      p.normal += std::to_string(first + 1) + "c" + std::to_string(first + 1) + "\n";
    }
    std::string removed, added;
    for (int k = 0; k < count; k++) {
      removed += "< " + old_line(first + k) + "\n";
      added += "> " + new_line(first + k) + "\n";
    }
    if (incomplete && first + count == LINES) {
      removed += "\\ No newline at end of file\n";
      added += "\\ No newline at end of file\n";
    }
    p.normal += removed + "---\n" + added;
    next += count;
    i = first + count - 1;
    for (int k = first + 1; k < first + count; k++) {
      bool at_end = k == LINES - 1;
      std::string e = at_end && incomplete ? "" : k >= crlf_from ? "\r\n" : "\n";
      p.file0 += old_line(k) + e;
      p.file1 += new_line(k) + e;
    }
  }
  return p;
}

TEST(DiffLargePair, OutputReadsTheTextGivenBackAgain) {
  large_pair plain = make_pair(LINES, false);
  large_pair incomplete = make_pair(LINES, true);
  large_pair crlf = make_pair(0, false);
  // Carriage returns near the end only: the pages before them are given
  // back, those from the first on were rewritten and stay.
  large_pair late_crlf = make_pair(LINES - 100, true);
  std::vector<pair_case> const cases = {
      {"plain", plain.file0, plain.file1, {}, plain.normal, 1},
      {"-i looks every line up", plain.file0, plain.file1, {"-i"}, plain.normal, 1},
      {"-b", plain.file0, plain.file1, {"-b"}, plain.normal, 1},
      {"no final newline", incomplete.file0, incomplete.file1, {}, incomplete.normal, 1},
      {"no final newline, -w", incomplete.file0, incomplete.file1, {"-w"}, incomplete.normal, 1},
      {"--strip-trailing-cr", crlf.file0, crlf.file1, {"--strip-trailing-cr"}, crlf.normal, 1},
      {"--strip-trailing-cr, carriage returns near the end",
       late_crlf.file0,
       late_crlf.file1,
       {"--strip-trailing-cr"},
       late_crlf.normal,
       1},
      {"histogram", plain.file0, plain.file1, {"--diff-algorithm=histogram"}, plain.normal, 1},
  };
  run_pair_cases(cases, cli_env);
}

// On one CPU the second thread shares it with the first: the same bytes,
// messages and status.
TEST(DiffLargePair, OneProcessorPrintsTheSame) {
  std::string const taskset = find_on_path("taskset");
  if (taskset.empty()) GTEST_SKIP() << "taskset is not installed";
  large_pair plain = make_pair(LINES, true);
  scratch_dir dir;
  dir.write("a", plain.file0);
  dir.write("b", plain.file1);
  for (std::vector<std::string> const &style :
       {std::vector<std::string>{}, std::vector<std::string>{"--diff-algorithm=histogram"}}) {
    run_options o;
    o.args = {"-c", "0", bin_path("diff")};
    o.args.insert(o.args.end(), style.begin(), style.end());
    o.args.insert(o.args.end(), {"a", "b"});
    o.cwd = dir.path();
    o.env = cli_env;
    expect_run(run_program(taskset, o), plain.normal, "", 1);
  }
}

}  // namespace
