// diff --word-diff and --color-words: the hunks of the plain and porcelain
// forms next to git's for the shapes a reviewer meets, exact output of each
// form (colour included), the removed words dropped from plain output giving
// the new file back, and the option errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/cases.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// The C locale fixes the wording of the messages that the cases below compare exactly.
std::vector<std::string> const clean_env = {"LC_ALL=C", "TZ=UTC0", "NO_COLOR", "LINEWRIGHT_COLORS",
                                            "LANGUAGE"};

// From the first hunk on, each "@@ ... @@" line cut after its closing
// marks: git adds text of its own choosing there.
std::string hunks_of(std::string const &out) {
  // Marks count only at the start of a line, so "@@" inside a header or text line is passed over.
  // When found after a newline, start is moved past that newline below; output without hunks gives
  // an empty string.
  size_t start = out.compare(0, 2, "@@") == 0 ? 0 : out.find("\n@@");
  if (start == std::string::npos) return "";
  if (start) start++;
  std::string result;
  for (size_t p = start; p < out.size();) {
    size_t end = out.find('\n', p);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(p, end - p);
    if (line.compare(0, 3, "@@ ") == 0) {
      // The search starts behind the opening marks. "@@ -5,3 +5,3 @@ int f()" is cut to "@@ -5,3
      // +5,3 @@".
      size_t close = line.find(" @@", 3);
      if (close != std::string::npos) line.resize(close + 3);
    }
    // Each line gets a newline, even a last one that had none, so the two programs are not told
    // apart by how their output ends.
    result += line + "\n";
    p = end + 1;
  }
  return result;
}

// Expects files a and b to be in dir already. With --no-index git compares them outside any
// repository and exits with 1 when they differ, as diff does.
run_result git_word_diff(std::string const &dir, std::vector<std::string> args) {
  run_options o;
  o.args = {"diff", "--no-index", "--no-color", "--no-ext-diff"};
  o.args.insert(o.args.end(), args.begin(), args.end());
  o.args.insert(o.args.end(), {"a", "b"});
  o.cwd = dir;
  // An empty file of the test's own, not /dev/null: git reads the global
  // configuration as a file, whatever happens to stand at that path.
  write_file(dir + "/gitconfig", "");
  o.env = {"HOME=" + dir, "GIT_CONFIG_NOSYSTEM=1", "GIT_CONFIG_GLOBAL=" + dir + "/gitconfig",
           "LC_ALL=C"};
  return run_program("/usr/bin/git", o);
}

// One pair of texts with the options that go to both programs besides the form. The default lets
// rows without extra options leave args out.
struct shape {
  char const *name;
  std::string file0, file1;
  std::vector<std::string> args = {};
};

// No expected output is kept here, because git supplies it at run time. A new row therefore needs
// only two texts that git finds different.
std::vector<shape> const shapes = {
    {"one word changed", "the quick brown fox\njumps over\nthe lazy dog\n",
     "the quick red fox\njumps over\nthe lazy dog\n"},
    {"a word changed in the middle of a long file",
     "1\n2\n3\n4\n5\nint total = count + 1;\n7\n8\n9\n10\n",
     "1\n2\n3\n4\n5\nint total = count + 2;\n7\n8\n9\n10\n"},
    {"words inserted and removed", "a b c\nd e f\ng h i\nj k l\n", "a c\nd X e f Y\nj k l\n"},
    {"white space changed between words", "x\n  a   b  \ny\n", "x\na b\ny\n"},
    {"white space and a word changed", "keep\nalpha  beta\tgamma\nkeep\n",
     "keep\nalpha beta  delta\nkeep\n"},
    {"a line split in two", "the quick brown fox\njumps over\nthe lazy dog\n",
     "the quick brown\nfox jumps over\nthe lazy dog\n"},
    {"two lines joined", "one\ntwo three\nfour\nfive\n", "one\ntwo three four\nfive\n"},
    {"whole lines added", "line one\nline four\nline five\n",
     "line one\nline two\nline three\nline four\nline five\n"},
    {"whole lines removed", "a\nb c\nd\ne\n", "a\ne\n"},
    {"blank lines removed and added", "a\n\n\nb\nc\n", "a\nb\n\nc\n"},
    {"lines removed and a word changed", "one two\nthree four\nfive six\nseven\n",
     "one\nfive SIX\nseven\neight nine\nten\n"},
    {"last line without a newline", "a\nb", "a\nc"},
    {"newline added at the end", "a\nb\nc", "a\nb\nc\n"},
    {"two hunks", "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\nm\nn\n",
     "a\nB\nc\nd\ne\nf\ng\nh\ni\nj\nk\nL\nm\nn\n"},
    {"punctuation as words", "foo(bar, baz);\n", "foo(bar, qux);\n", {"--word-diff-regex=[a-z]+"}},
    {"every character a word", "hello world\n", "hallo world\n", {"--word-diff-regex=."}},
    {"what the pattern leaves out is not compared", "a.b\n", "a,b\n",
     {"--word-diff-regex=[^.]"}},
    {"fewer context lines", "1\n2\n3\n4\nfive six\n6\n7\n8\n", "1\n2\n3\n4\nfive SIX\n6\n7\n8\n",
     {"-U1"}},
};

TEST(DiffWords, HunksAsGitPrintsThem) {
  if (access("/usr/bin/git", X_OK) != 0) GTEST_SKIP() << "git is not installed";
  for (shape const &s : shapes) {
    for (char const *mode : {"plain", "porcelain"}) {
      SCOPED_TRACE(std::string(s.name) + ", " + mode);
      scratch_dir dir;
      dir.write("a", s.file0);
      dir.write("b", s.file1);
      // Both programs get this one list, so they cannot drift apart in what they are asked.
      std::vector<std::string> args = {std::string("--word-diff=") + mode};
      args.insert(args.end(), s.args.begin(), s.args.end());
      run_result theirs = git_word_diff(dir.path(), args);
      // Without a usable answer from git there is nothing to compare with, so the test stops here
      // instead of blaming diff.
      ASSERT_EQ(theirs.status, 1) << theirs.err;
      run_options o;
      o.args = args;
      o.args.insert(o.args.end(), {"a", "b"});
      o.cwd = dir.path();
      o.env = clean_env;
      run_result ours = run_program("diff", o);
      EXPECT_EQ(ours.status, 1);
      EXPECT_EQ(ours.err, "");
      // The headers above the first hunk are left out, since the two programs write them
      // differently.
      EXPECT_EQ(hunks_of(ours.out), hunks_of(theirs.out));
    }
  }
}

// The labels given by labelled replace file names and times in the header, which makes the whole
// output predictable byte for byte.
std::string const header = "--- A\n+++ B\n";
std::vector<std::string> labelled(std::vector<std::string> args) {
  args.insert(args.end(), {"-L", "A", "-L", "B"});
  return args;
}

// Octal 33 is the escape character. Every coloured piece is built as colour, text, reset.
std::string const red = "\33[31m", green = "\33[32m", cyan = "\33[36m", bold = "\33[1m",
                  reset = "\33[m";

// In the porcelain form each piece stands on its own line behind a space, minus or plus, and "~"
// marks a line end of the text. That is why "  fox" has two spaces: one is the prefix, the other
// belongs to the text.
TEST(DiffWords, EachForm) {
  std::string const f0 = "keep\nthe quick brown fox\nkeep\n";
  std::string const f1 = "keep\nthe quick red fox\nkeep\n";
  // Each header line is closed by its own reset before the newline, so no colour runs over a line
  // end.
  std::string const colored_header = bold + "--- A" + reset + "\n" + bold + "+++ B" + reset + "\n";
  run_pair_cases(
      std::vector<pair_case>{
          {"plain", f0, f1, labelled({"--word-diff"}),
           header + "@@ -1,3 +1,3 @@\nkeep\nthe quick [-brown-]{+red+} fox\nkeep\n", 1},
          {"plain by name", f0, f1, labelled({"--word-diff=plain"}),
           header + "@@ -1,3 +1,3 @@\nkeep\nthe quick [-brown-]{+red+} fox\nkeep\n", 1},
          {"porcelain", f0, f1, labelled({"--word-diff=porcelain"}),
           header +
               "@@ -1,3 +1,3 @@\n keep\n~\n the quick \n-brown\n+red\n  fox\n~\n keep\n~\n",
           1},
          {"none is line by line", f0, f1, labelled({"--word-diff=none", "-u"}),
           header + "@@ -1,3 +1,3 @@\n keep\n-the quick brown fox\n+the quick red fox\n keep\n",
           1},
          {"the last form given counts", f0, f1,
           labelled({"--word-diff=porcelain", "--word-diff=plain"}),
           header + "@@ -1,3 +1,3 @@\nkeep\nthe quick [-brown-]{+red+} fox\nkeep\n", 1},
          {"with -u and a context count", f0, f1, labelled({"-U0", "--word-diff"}),
           header + "@@ -2 +2 @@\nthe quick [-brown-]{+red+} fox\n", 1},
          {"colour", f0, f1, labelled({"--word-diff=color"}),
           colored_header + cyan + "@@ -1,3 +1,3 @@" + reset + "\nkeep\nthe quick " + red +
               "brown" + reset + green + "red" + reset + " fox\nkeep\n",
           1},
          {"--color-words", f0, f1, labelled({"--color-words"}),
           colored_header + cyan + "@@ -1,3 +1,3 @@" + reset + "\nkeep\nthe quick " + red +
               "brown" + reset + green + "red" + reset + " fox\nkeep\n",
           1},
          {"--color-words with a pattern", "x\nab cd\n", "x\nab cx\n",
           labelled({"--color-words=[a-z]", "-U0"}),
           colored_header + cyan + "@@ -2 +2 @@" + reset + "\nab c" + red + "d" + reset + green +
               "x" + reset + "\n",
           1},
          {"colour turned off stays plain text", f0, f1,
           labelled({"--word-diff=color", "--color=never"}),
           header + "@@ -1,3 +1,3 @@\nkeep\nthe quick brownred fox\nkeep\n", 1},
          {"plain marks in colour", f0, f1, labelled({"--word-diff", "--color=always"}),
           colored_header + cyan + "@@ -1,3 +1,3 @@" + reset + "\nkeep\nthe quick " + red +
               "[-brown-]" + reset + green + "{+red+}" + reset + " fox\nkeep\n",
           1},
          {"removed words over several lines keep their marks on each", "a\nb c\nd e\nf\n",
           "a\nf\n", labelled({"--word-diff"}),
           header + "@@ -1,4 +1,2 @@\na\n[-b c-]\n[-d e-]\nf\n", 1},
          {"a function line after the range", "int f()\n{\n1\n2\n3\nold\n}\n",
           "int f()\n{\n1\n2\n3\nnew\n}\n", labelled({"--word-diff", "-p", "-U1"}),
           header + "@@ -5,3 +5,3 @@ int f()\n3\n[-old-]{+new+}\n}\n", 1},
          {"same files", f0, f0, {"--word-diff"}, "", 0},
      },
      clean_env);
}

// Every refused call prints nothing on standard output and ends with 2. The bad pattern is
// reported without the usage hint, and only when a word diff is asked for: alone, the same pattern
// leaves an ordinary diff with status 1.
TEST(DiffWords, Errors) {
  std::string const usage = "diff: Try 'diff --help' for more information.\n";
  run_pair_cases(
      std::vector<pair_case>{
          {"unknown form", "a\n", "b\n", {"--word-diff=words"}, "", 2,
           "diff: invalid argument 'words' for '--word-diff'\nValid arguments are:\n  - 'none'\n"
           "  - 'plain'\n  - 'porcelain'\n  - 'color'\n" +
               usage},
          {"another style", "a\n", "b\n", {"--word-diff", "-c"}, "", 2,
           "diff: conflicting output style options\n" + usage},
          {"side by side", "a\n", "b\n", {"-y", "--color-words"}, "", 2,
           "diff: conflicting output style options\n" + usage},
          {"a bad pattern", "a\n", "b\n", {"--word-diff-regex=a(", "--word-diff"}, "", 2,
           "diff: a(: Unmatched ( or \\(\n"},
          {"a pattern alone changes nothing", "a\n", "b\n", {"--word-diff-regex=a("}, "1c1\n< a\n---\n> b\n",
           1},
      },
      clean_env);
}

TEST(DiffWords, RecursiveComparison) {
  scratch_dir dir;
  dir.write("x/f", "one two\n");
  dir.write("y/f", "one three\n");
  dir.write("x/same", "s\n");
  dir.write("y/same", "s\n");
  run_options o;
  o.args = {"-r", "--word-diff", "x", "y"};
  o.cwd = dir.path();
  o.env = clean_env;
  run_result r = run_program("diff", o);
  EXPECT_EQ(r.status, 1) << r.err;
  // Takes the first line with its newline. If there is no output, npos + 1 wraps to 0 and the
  // comparison fails on an empty string.
  EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), "diff -r --word-diff x/f y/f\n");
  // The headers carry file times here, as no labels are given, so only the hunks are compared.
  // Anything printed for the equal pair after them would show up as extra text.
  EXPECT_EQ(hunks_of(r.out), "@@ -1 +1 @@\none [-two-]{+three+}\n");
}

// The new file from plain output: removed runs dropped, with the lines that
// held nothing else, and the added runs' marks taken away. A newline between
// the end of one removed run and the start of the next is removed text:
// between two runs of different changes there is always an unchanged word.
// (Blank lines in removed text print as bare newlines; the generated files
// have none.)
std::string new_file_from_plain(std::string out) {
  // Joins removed runs across a line end: "[-b c-]\n[-d e-]\nf" becomes "[-b c-][-d e-]\nf", whose
  // first line then holds nothing but removed text. Each pass erases one newline, so the loop
  // ends.
  for (size_t at; (at = out.find("-]\n[-")) != std::string::npos;) out.erase(at + 2, 1);
  std::string result;
  size_t p = out.find("\n@@");
  p = p == std::string::npos ? out.size() : p + 1;
  while (p < out.size()) {
    size_t end = out.find('\n', p);
    std::string line = out.substr(p, end - p);
    p = end + 1;
    if (line.compare(0, 3, "@@ ") == 0) continue;
    std::string kept;
    // A blank line starts as false because it belongs to the new file and must be kept. Otherwise
    // any unchanged character or added run clears the flag, and a line where it stays set yields
    // no output, not even a newline.
    bool removed_only = !line.empty();
    for (size_t i = 0; i < line.size();) {
      if (line.compare(i, 2, "[-") == 0) {
        i = line.find("-]", i + 2) + 2;
      } else if (line.compare(i, 2, "{+") == 0) {
        size_t close = line.find("+}", i + 2);
        // For "{+red+}" at i = 0, close is 5, so three characters are taken from position 2 and
        // reading resumes at 7.
        kept += line.substr(i + 2, close - i - 2);
        i = close + 2;
        removed_only = false;
      } else {
        kept += line[i++];
        removed_only = false;
      }
    }
    if (!removed_only) result += kept + "\n";
  }
  return result;
}

TEST(DiffWords, DroppingRemovedWordsGivesTheNewFile) {
  std::mt19937 random(7);
  // No word contains a bracket, brace, plus or minus, so text can never be mistaken for the marks
  // that new_file_from_plain looks for. Keep to that when adding words.
  std::vector<std::string> const vocabulary = {"alpha", "beta", "gamma", "delta", "x", "y",
                                               "(", ")", "==", "42", "int", "return"};
  // At least one word is drawn, so no line is blank, which new_file_from_plain depends on.
  auto random_line = [&] {
    std::string line;
    int words = 1 + static_cast<int>(random() % 6);
    for (int w = 0; w < words; w++)
      line += (w ? " " : "") + vocabulary[random() % vocabulary.size()];
    return line;
  };
  for (int round = 0; round < 60; round++) {
    std::vector<std::string> lines0;
    // The limit is drawn once, in the initializer; drawn in the condition it would change on every
    // pass.
    for (int i = 0, n = 1 + static_cast<int>(random() % 30); i < n; i++)
      lines0.push_back(random_line());
    std::vector<std::string> lines1 = lines0;
    for (int edits = 1 + static_cast<int>(random() % 4); edits > 0; edits--) {
      // May equal the number of lines, which for an insertion means appending. The other cases
      // check for it and then do nothing.
      size_t at = random() % (lines1.size() + 1);
      switch (random() % 4) {
        case 0:
          lines1.insert(lines1.begin() + static_cast<long>(at), random_line());
          break;
        case 1:
          // The last remaining line is never removed, so the new file always has text.
          if (at < lines1.size() && lines1.size() > 1)
            lines1.erase(lines1.begin() + static_cast<long>(at));
          break;
        default:
          if (at < lines1.size()) {
            std::string &line = lines1[at];
            // Keeps the first word and redraws the rest, so that the line still shares a word with
            // its old form: "int x" may become "int beta 42". A line of one word is replaced
            // whole.
            size_t space = line.find(' ');
            line = space == std::string::npos ? random_line() : line.substr(0, space) + " " +
                                                                     random_line();
          }
          break;
      }
    }
    std::string file0, file1;
    for (std::string const &l : lines0) file0 += l + "\n";
    for (std::string const &l : lines1) file1 += l + "\n";
    SCOPED_TRACE("round " + std::to_string(round) + "\n" + file0 + "----\n" + file1);
    // The context exceeds the longest file, at most 34 lines, so a single hunk holds the entire
    // text and the new file can be rebuilt from it completely.
    run_result r = run_diff_on_pair(file0, file1, {"--word-diff", "-U1000"}, clean_env);
    // Edits may cancel out or do nothing, leaving equal files; status 0 is then right and there is
    // no hunk to rebuild from.
    ASSERT_EQ(r.status, file0 == file1 ? 0 : 1) << r.err;
    if (file0 != file1) {
      EXPECT_EQ(new_file_from_plain(r.out), file1) << r.out;
    }
  }
}

}  // namespace
