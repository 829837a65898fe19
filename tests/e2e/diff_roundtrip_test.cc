// Round trips: the normal output applied by patch, the ed script applied by
// ed, and the forward ed and RCS scripts applied by small appliers below,
// must each turn file 0 into file 1 exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/gen_pairs.h"
#include "tests/support/lines.h"
#include "tests/support/run.h"

namespace {

// Reads the number at *POS of COMMAND, advancing *POS.
long read_number(std::string const &command, size_t *pos) {
  size_t start = *pos;
  while (*pos < command.size() && isdigit(static_cast<unsigned char>(command[*pos]))) ++*pos;
  EXPECT_GT(*pos, start) << "no number in command: " << command;
  return start < *pos ? std::stol(command.substr(start, *pos - start)) : 0;
}

// Applies a forward ed script: commands "aN", "dN[ M]" and "cN[ M]" in
// increasing order, numbered against the original, text ended by ".".
bool apply_forward_ed(std::string const &original, std::string const &script, std::string *result) {
  std::vector<std::string> in = split_lines(original), cmds = split_lines(script);
  size_t copied = 0;  // lines of IN already handled
  result->clear();
  for (size_t c = 0; c < cmds.size();) {
    std::string const &command = cmds[c++];
    char letter = command[0];
    size_t pos = 1;
    long first = read_number(command, &pos), last = first;
    if (pos < command.size() && command[pos] == ' ') {
      ++pos;
      last = read_number(command, &pos);
    }
    if (letter != 'a' && letter != 'd' && letter != 'c') return false;
    size_t keep_until = letter == 'a' ? first : first - 1;
    if (keep_until < copied || keep_until > in.size()) return false;
    while (copied < keep_until) *result += in[copied++];
    if (letter != 'a') copied = last;
    if (letter != 'd') {
      for (;; c++) {
        if (c == cmds.size()) return false;
        if (cmds[c] == ".\n") break;
        *result += cmds[c];
      }
      c++;
    }
  }
  while (copied < in.size()) *result += in[copied++];
  return true;
}

// Applies an RCS script: "dN M" deletes M lines from N, "aN M" adds the M
// following lines after line N, all numbered against the original.
bool apply_rcs(std::string const &original, std::string const &script, std::string *result) {
  std::vector<std::string> in = split_lines(original), cmds = split_lines(script);
  size_t copied = 0;
  result->clear();
  for (size_t c = 0; c < cmds.size();) {
    std::string const &command = cmds[c++];
    char letter = command[0];
    size_t pos = 1;
    long n = read_number(command, &pos);
    if (pos >= command.size() || command[pos] != ' ') return false;
    ++pos;
    long count = read_number(command, &pos);
    if (letter == 'd') {
      if (static_cast<size_t>(n - 1) < copied || n - 1 + count > static_cast<long>(in.size()))
        return false;
      while (copied < static_cast<size_t>(n - 1)) *result += in[copied++];
      copied += count;
    } else if (letter == 'a') {
      if (static_cast<size_t>(n) < copied || n > static_cast<long>(in.size())) return false;
      while (copied < static_cast<size_t>(n)) *result += in[copied++];
      for (long k = 0; k < count; k++) {
        if (c == cmds.size()) return false;
        *result += cmds[c++];
      }
    } else {
      return false;
    }
  }
  while (copied < in.size()) *result += in[copied++];
  return true;
}

// ed writes every line with a newline; a file 1 without its final newline
// comes back with one (and diff says so with status 2).
std::string with_final_newline(std::string text) {
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

struct prepared_pair {
  pair_recipe recipe;
  generated_pair pair;
  scratch_dir dir;
  std::string path0, path1;
  explicit prepared_pair(pair_recipe const &s) : recipe(s), pair(generate_pair(s)) {
    path0 = dir.write("old", pair.file0);
    path1 = dir.write("new", pair.file1);
  }
  bool same() const { return pair.file0 == pair.file1; }
};

run_result run_diff(prepared_pair const &p, std::string const &style) {
  std::vector<std::string> args;
  if (!style.empty()) args.push_back(style);
  args.push_back(p.path0);
  args.push_back(p.path1);
  run_options o;
  o.argv0 = "diff";
  o.args = args;
  return run_program("diff", o);
}

// Status and stderr of diff in the ed styles: a missing final newline on
// either side is reported and makes the status 2.
void expect_ed_status(prepared_pair const &p, run_result const &r) {
  std::string err;
  bool missing = false;
  for (auto const &[path, text] :
       {std::pair{p.path0, p.pair.file0}, std::pair{p.path1, p.pair.file1}}) {
    if (!text.empty() && text.back() != '\n') {
      err += "diff: " + path + ": No newline at end of file\n\n";
      missing = true;
    }
  }
  EXPECT_EQ(r.err, err);
  EXPECT_EQ(r.status, missing ? 2 : p.same() ? 0 : 1);
}

TEST(DiffRoundTrip, NormalThroughPatch) {
  for (pair_recipe const &recipe : standard_pairs()) {
    SCOPED_TRACE(recipe.name);
    prepared_pair p(recipe);
    run_result d = run_diff(p, "");
    EXPECT_EQ(d.err, "");
    ASSERT_EQ(d.status, p.same() ? 0 : 1);
    if (p.same()) {
      EXPECT_EQ(d.out, "");
      continue;
    }
    run_options o;
    o.args = {"-s", "--no-backup-if-mismatch", "-o", p.dir / "out", p.path0};
    o.stdin_data = d.out;
    run_result r = run_program("/usr/bin/patch", o);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(read_file(p.dir / "out") == p.pair.file1) << "patched file differs";
  }
}

TEST(DiffRoundTrip, EdScriptThroughEd) {
  for (pair_recipe const &recipe : standard_pairs()) {
    SCOPED_TRACE(recipe.name);
    prepared_pair p(recipe);
    run_result d = run_diff(p, "-e");
    expect_ed_status(p, d);
    run_options o;
    o.args = {"-s", p.path0};
    o.stdin_data = d.out + "w " + (p.dir / "out") + "\nq\n";
    run_result r = run_program("/usr/bin/ed", o);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(read_file(p.dir / "out") == with_final_newline(p.pair.file1))
        << "edited file differs";
  }
}

TEST(DiffRoundTrip, ForwardEdThroughApplier) {
  for (pair_recipe const &recipe : standard_pairs()) {
    // A lone dot line cannot be told from the terminator in this format.
    if (recipe.extras & PAIR_DOT_LINES) continue;
    SCOPED_TRACE(recipe.name);
    prepared_pair p(recipe);
    run_result d = run_diff(p, "-f");
    expect_ed_status(p, d);
    std::string result;
    // Like ed, the applier reads file 0 with its final newline supplied.
    ASSERT_TRUE(apply_forward_ed(with_final_newline(p.pair.file0), d.out, &result))
        << d.out.substr(0, 2000);
    EXPECT_TRUE(result == with_final_newline(p.pair.file1)) << "applied file differs";
  }
}

TEST(DiffRoundTrip, RcsThroughApplier) {
  for (pair_recipe const &recipe : standard_pairs()) {
    SCOPED_TRACE(recipe.name);
    prepared_pair p(recipe);
    run_result d = run_diff(p, "-n");
    EXPECT_EQ(d.err, "");
    ASSERT_EQ(d.status, p.same() ? 0 : 1);
    std::string result;
    ASSERT_TRUE(apply_rcs(p.pair.file0, d.out, &result)) << d.out.substr(0, 2000);
    EXPECT_TRUE(result == p.pair.file1) << "applied file differs";
  }
}

// The appliers themselves, on the worked example.
TEST(DiffRoundTrip, AppliersOnKnownScripts) {
  std::string result;
  ASSERT_TRUE(apply_rcs("a\nb\nc\nd\ne\n", "d2 1\na2 1\nx\na5 1\nf\n", &result));
  EXPECT_EQ(result, "a\nx\nc\nd\ne\nf\n");
  ASSERT_TRUE(apply_forward_ed("a\nb\nc\nd\ne\n", "c2\nx\n.\na5\nf\n.\n", &result));
  EXPECT_EQ(result, "a\nx\nc\nd\ne\nf\n");
  ASSERT_TRUE(apply_forward_ed("a\nb\nc\n", "d1 2\n", &result));
  EXPECT_EQ(result, "c\n");
}

}  // namespace
