// Coloured changed lines beyond their red and green: the emphasised parts
// of paired lines in each coloured style, white space ending added lines,
// and the moved colours of --color-moved, byte for byte; every colour
// closed before its newline, and output without colour untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cases.h"
#include "tests/support/colors.h"

namespace {

// Complete escape sequences for the default palette, so they can stand alone in the expected
// bytes. The emphasis sequences name reverse video and the colour together (7;31 and 7;32),
// because they have to hold without the plain red or green before them. A palette case can't use
// them and spells out its own sequence.
std::string const red_emphasis = "\33[7;31m", green_emphasis = "\33[7;32m", space_bg = "\33[41m",
                  moved_old = "\33[1;35m", moved_new = "\33[1;36m", moved_old_alt = "\33[1;34m",
                  moved_new_alt = "\33[1;33m", dim = "\33[2m";

// Closes the colour but does not go back to the one around it. Where more of the line follows, the
// caller has to add red or green again, as in in(red_emphasis, "1") + red + ";".
std::string in(std::string const &color, std::string const &s) { return color + s + reset; }

// The expected text depends on the C locale's messages and on the default colours, so variables
// that could change either are pinned down or named here. A case that needs another palette gives
// LINEWRIGHT_COLORS in its own last field.
std::vector<std::string> const clean_env = {"LC_ALL=C", "TZ=UTC0", "NO_COLOR", "LINEWRIGHT_COLORS",
                                            "LINEWRIGHT_COLOR"};

// Besides the comparison made for each case, the callback checks standard output for a colour
// still open at a newline. An expectation that itself forgot a reset would therefore still fail.
void run_cases(std::vector<pair_case> const &cases) {
  run_pair_cases(cases, clean_env,
                 [](run_result const &r) { EXPECT_EQ(open_color_at_newline(r.out), ""); });
}

// The two lines differ in one digit with a semicolon after it, so the emphasised part lies inside
// the line and the line's colour has to be opened a second time.
std::string const total1 = "int total = count + 1;\n", total2 = "int total = count + 2;\n";

// Each case changes one line into one similar line, which is what lets the two be paired and
// compared part by part. The expected strings follow the colour through the line: open, close at
// the part, reopen if text is left, close before the newline.
TEST(DiffColorChanges, EmphasisInEachStyle) {
  // The marker "< " lies inside the red. The reset from in() ends both the reverse video and the
  // red, hence the second red before the semicolon.
  std::string const removed = red + "< int total = count + " + in(red_emphasis, "1") + red + ";" +
                              reset + "\n";
  std::string const added = green + "> int total = count + " + in(green_emphasis, "2") + green +
                            ";" + reset + "\n";
  // Fields run: name, old text, new text, arguments, standard output, exit status (1 when the
  // files differ), then optionally standard error and extra environment. Side by side, "a b 1"
  // ends at column 5, two tabs reach 16, three spaces reach 19 for the bar, and a tab goes on to
  // 24. In the cut-off case sixteen characters fill the half, so the emphasis opens and closes
  // around nothing. With -t the tab after "1" becomes seven spaces, not eight, since the column
  // count carries on past the emphasised part. Palette values replace 7;31 and 7;32 whole.
  run_cases({
      {"normal", total1, total2, {"--color=always"}, hk("1c1") + removed + "---\n" + added, 1},
      {"unified", "keep\n" + total1, "keep\n" + total2, {"--color=always", "-U0", "-L", "A", "-L", "B"},
       "\33[1m--- A" + reset + "\n\33[1m+++ B" + reset + "\n" + hk("@@ -2 +2 @@") + red +
           "-int total = count + " + in(red_emphasis, "1") + red + ";" + reset + "\n" + green +
           "+int total = count + " + in(green_emphasis, "2") + green + ";" + reset + "\n",
       1},
      {"context", total1, total2, {"--color=always", "-C0", "-L", "A", "-L", "B"},
       "\33[1m*** A" + reset + "\n\33[1m--- B" + reset + "\n" + hk("***************") +
           hk("*** 1 ****") + red + "! int total = count + " + in(red_emphasis, "1") + red + ";" +
           reset + "\n" + hk("--- 1 ----") + green + "! int total = count + " +
           in(green_emphasis, "2") + green + ";" + reset + "\n",
       1},
      // The halves of -W 40 are 16 columns wide, the gutter at column 19
      // and the right half at 24.
      {"side by side", "a b 1\n", "a b 2\n", {"--color=always", "-y", "-W", "40"},
       red + "a b " + in(red_emphasis, "1") + "\t\t   |\t" + green + "a b " +
           in(green_emphasis, "2") + "\n",
       1},
      {"side by side, a part cut off at the column's end", "0123456789abcdef 1\n",
       "0123456789abcdef 2\n", {"--color=always", "-y", "-W", "40"},
       red + "0123456789abcdef" + red_emphasis + reset + "   |\t" + green + "0123456789abcdef" +
           green_emphasis + reset + "\n",
       1},
      {"a part that ends the line reopens nothing", "a b c\n", "a b d\n", {"--color=always"},
       hk("1c1") + red + "< a b " + in(red_emphasis, "c") + "\n---\n" + green + "> a b " +
           in(green_emphasis, "d") + "\n",
       1},
      {"white space alone differs", "a  b\n", "a b\n", {"--color=always"},
       hk("1c1") + red + "< a" + in(red_emphasis, "  ") + red + "b" + reset + "\n---\n" + green +
           "> a" + in(green_emphasis, " ") + green + "b" + reset + "\n",
       1},
      {"several parts", "f(a, b, c)\n", "f(x, b, y)\n", {"--color=always"},
       hk("1c1") + red + "< f(" + in(red_emphasis, "a") + red + ", b, " + in(red_emphasis, "c") +
           red + ")" + reset + "\n---\n" + green + "> f(" + in(green_emphasis, "x") + green +
           ", b, " + in(green_emphasis, "y") + green + ")" + reset + "\n",
       1},
      {"tabs expand from the line's start across parts", "1\tx\n", "2\tx\n",
       {"--color=always", "-t"},
       hk("1c1") + red + "< " + in(red_emphasis, "1") + red + "       x" + reset + "\n---\n" +
           green + "> " + in(green_emphasis, "2") + green + "       x" + reset + "\n",
       1},
      {"the palette's emphasis", total1, total2, {"--color=always"},
       hk("1c1") + red + "< int total = count + " + in("\33[4m", "1") + red + ";" + reset +
           "\n---\n" + green + "> int total = count + " + in("\33[1m", "2") + green + ";" + reset +
           "\n",
       1, "", {"LINEWRIGHT_COLORS=re=4:ae=1"}},
  });
}

// The counterpart of the test above: changed lines here keep one colour from marker to end, or
// have none at all.
TEST(DiffColorChanges, PairsWithoutEmphasis) {
  // A shared space (foo bar, baz qux) or one shared word of five is not enough for emphasis. Two
  // removed lines against one added get none either, even though "x 1" and "x 2" are alike. The
  // last case gives no colour option, so it also covers the default, and the two spaces after "b"
  // must come out bare.
  run_cases({
      {"nothing in common", "foo bar\n", "baz qux\n", {"--color=always"},
       hk("1c1") + rm("< foo bar") + "---\n" + ad("> baz qux"), 1},
      {"too little in common", "alpha beta gamma delta x\n", "one two three four x\n",
       {"--color=always"},
       hk("1c1") + rm("< alpha beta gamma delta x") + "---\n" + ad("> one two three four x"), 1},
      {"more lines removed than added", "x 1\ny\n", "x 2\n", {"--color=always"},
       hk("1,2c1") + rm("< x 1") + rm("< y") + "---\n" + ad("> x 2"), 1},
      {"lines only added", "a\n", "a\na 2\n", {"--color=always"}, hk("1a2") + ad("> a 2"), 1},
      {"no colour", total1, total2, {"--color=never"},
       "1c1\n< int total = count + 1;\n---\n> int total = count + 2;\n", 1},
      {"no colour, unified", "a\n", "b  \n", {"-U0", "-L", "A", "-L", "B"},
       "--- A\n+++ B\n@@ -1 +1 @@\n-a\n+b  \n", 1},
  });
}

// Green is closed before the background opens, so the white space at the end carries the
// background alone.
TEST(DiffColorChanges, WhiteSpaceEndingAddedLines) {
  // Only the run at the very end is marked: in "v = 1; \t" the spaces around the equals sign stay
  // green and the tail is a space and a tab. On a line of white space only, the marker and its own
  // space stay green. A carriage return counts as white space. Without a final newline, the
  // background still closes before the line break that leads to the "No newline" note.
  run_cases({
      {"trailing spaces", "x\n", "x  \n", {"--color=always"},
       hk("1c1") + rm("< x") + "---\n" + green + "> x" + reset + in(space_bg, "  ") + "\n", 1},
      {"a carriage return", "a\n", "a\r\n", {"--color=always"},
       hk("1c1") + rm("< a") + "---\n" + green + "> a" + reset + in(space_bg, "\r") + "\n", 1},
      {"tabs and spaces, unified", "k\n", "k\nv = 1; \t\n", {"--color=always", "-U0", "-L", "A",
                                                              "-L", "B"},
       "\33[1m--- A" + reset + "\n\33[1m+++ B" + reset + "\n" + hk("@@ -1,0 +2 @@") + green +
           "+v = 1;" + reset + in(space_bg, " \t") + "\n",
       1},
      {"a line of white space only", "k\n", "k\n   \n", {"--color=always"},
       hk("1a2") + green + "> " + reset + in(space_bg, "   ") + "\n", 1},
      {"removed lines keep theirs plain", "x  \n", "y\n", {"--color=always"},
       hk("1c1") + rm("< x  ") + "---\n" + ad("> y"), 1},
      {"the last line without a newline", "x\n", "x ", {"--color=always"},
       hk("1c1") + rm("< x") + "---\n" + green + "> x" + reset + in(space_bg, " ") +
           "\n\\ No newline at end of file\n",
       1},
      {"side by side, spaces only", "k\n", "k\nab  \n", {"--color=always", "-y", "-W", "40"},
       "k\t\t\tk\n\t\t   >\t" + green + "ab" + reset + in(space_bg, "  ") + "\n", 1},
  });
}

// Three lines A, B and C moved from the top to the end.
std::string const abc_then = "A one\nB two\nC three\nk1\nk2\nk3\nk4\n";
// The four k lines outnumber the three moved ones, so the shortest edit keeps them and reports A,
// B and C as removed at the top and added at the end.
std::string const then_abc = "k1\nk2\nk3\nk4\nA one\nB two\nC three\n";
// Blocks P and Q, apart in file 0, together in file 1: Q then P.
std::string const p_and_q_apart = "s\np1\np2\np3\nm1\nm2\nm3\nm4\nq1\nq2\nq3\nn1\nn2\nn3\nn4\n";
std::string const q_then_p = "s\nm1\nm2\nm3\nm4\nn1\nn2\nn3\nn4\nq1\nq2\nq3\np1\np2\np3\n";

// Takes its own copy of the arguments and appends to it. Without context lines the hunks hold
// changed lines only, and the labels keep file names and times out of the header.
std::vector<std::string> unified0(std::vector<std::string> args) {
  args.insert(args.end(), {"-U0", "-L", "A", "-L", "B"});
  return args;
}
// Has to agree with the labels A and B that unified0 passes. Each header line opens and closes its
// own bold.
std::string const unified_header = "\33[1m--- A" + reset + "\n\33[1m+++ B" + reset + "\n";

// A line counts as moved when its text is removed in one place and added in another. Its side
// picks the old or new colour, and the mode decides which blocks qualify and how neighbours are
// told apart.
TEST(DiffColorChanges, MovedLines) {
  // Shared by the first two cases, which thereby show that --color-moved without a value gives the
  // same output as zebra.
  std::string const moved_abc_old = in(moved_old, "-A one") + "\n" + in(moved_old, "-B two") +
                                    "\n" + in(moved_old, "-C three") + "\n";
  std::string const moved_abc_new = in(moved_new, "+A one") + "\n" + in(moved_new, "+B two") +
                                    "\n" + in(moved_new, "+C three") + "\n";
  // The colour covers the marker too and closes before the newline, as with rm and ad, but the
  // caller chooses it.
  auto line = [](std::string const &color, std::string const &text) {
    return in(color, text) + "\n";
  };
  // Three short lines make a block, and so does one line of twenty letters, but a lone "m" is
  // coloured only in plain mode. Zebra switches to the second colour only where blocks touch:
  // among the added lines p1 follows q3 directly, while the removed blocks have m1 to m4 between
  // them and share one colour. Dimmed zebra leaves just q3 and p1, the lines on that border,
  // bright. The option alone does not turn colour on, and an unknown mode ends with status 2 and
  // no standard output.
  run_cases({
      {"a block of three lines", abc_then, then_abc, unified0({"--color=always", "--color-moved"}),
       unified_header + hk("@@ -1,3 +0,0 @@") + moved_abc_old + hk("@@ -7,0 +5,3 @@") +
           moved_abc_new,
       1},
      {"zebra by name", abc_then, then_abc, unified0({"--color=always", "--color-moved=zebra"}),
       unified_header + hk("@@ -1,3 +0,0 @@") + moved_abc_old + hk("@@ -7,0 +5,3 @@") +
           moved_abc_new,
       1},
      {"normal style", abc_then, then_abc, {"--color=always", "--color-moved"},
       hk("1,3d0") + line(moved_old, "< A one") + line(moved_old, "< B two") +
           line(moved_old, "< C three") + hk("7a5,7") + line(moved_new, "> A one") +
           line(moved_new, "> B two") + line(moved_new, "> C three"),
       1},
      {"one short line is no block", "m\na\nb\nc\n", "a\nb\nc\nm\n",
       unified0({"--color=always", "--color-moved"}),
       unified_header + hk("@@ -1 +0,0 @@") + rm("-m") + hk("@@ -4,0 +4 @@") + ad("+m"), 1},
      {"one line of twenty letters is", "movedmovedmovedmoved\na\nb\nc\n",
       "a\nb\nc\nmovedmovedmovedmoved\n", unified0({"--color=always", "--color-moved"}),
       unified_header + hk("@@ -1 +0,0 @@") + line(moved_old, "-movedmovedmovedmoved") +
           hk("@@ -4,0 +4 @@") + line(moved_new, "+movedmovedmovedmoved"),
       1},
      {"plain takes any moved line", "m\na\nb\nc\n", "a\nb\nc\nm\n",
       unified0({"--color=always", "--color-moved=plain"}),
       unified_header + hk("@@ -1 +0,0 @@") + line(moved_old, "-m") + hk("@@ -4,0 +4 @@") +
           line(moved_new, "+m"),
       1},
      {"touching blocks take turns", p_and_q_apart, q_then_p,
       unified0({"--color=always", "--color-moved=zebra"}),
       unified_header + hk("@@ -2,3 +1,0 @@") + line(moved_old, "-p1") + line(moved_old, "-p2") +
           line(moved_old, "-p3") + hk("@@ -9,3 +5,0 @@") + line(moved_old, "-q1") +
           line(moved_old, "-q2") + line(moved_old, "-q3") + hk("@@ -15,0 +10,6 @@") +
           line(moved_new, "+q1") + line(moved_new, "+q2") + line(moved_new, "+q3") +
           line(moved_new_alt, "+p1") + line(moved_new_alt, "+p2") + line(moved_new_alt, "+p3"),
       1},
      {"dimmed zebra keeps the borders bright", p_and_q_apart, q_then_p,
       unified0({"--color=always", "--color-moved=dimmed-zebra"}),
       unified_header + hk("@@ -2,3 +1,0 @@") + line(dim, "-p1") + line(dim, "-p2") +
           line(dim, "-p3") + hk("@@ -9,3 +5,0 @@") + line(dim, "-q1") + line(dim, "-q2") +
           line(dim, "-q3") + hk("@@ -15,0 +10,6 @@") + line(dim, "+q1") + line(dim, "+q2") +
           line(moved_new, "+q3") + line(moved_new_alt, "+p1") + line(dim, "+p2") +
           line(dim, "+p3"),
       1},
      {"no", abc_then, then_abc, unified0({"--color=always", "--color-moved=no"}),
       unified_header + hk("@@ -1,3 +0,0 @@") + rm("-A one") + rm("-B two") + rm("-C three") +
           hk("@@ -7,0 +5,3 @@") + ad("+A one") + ad("+B two") + ad("+C three"),
       1},
      {"the palette's moved colours", abc_then, then_abc,
       unified0({"--color=always", "--color-moved"}),
       unified_header + hk("@@ -1,3 +0,0 @@") + line("\33[35m", "-A one") +
           line("\33[35m", "-B two") + line("\33[35m", "-C three") + hk("@@ -7,0 +5,3 @@") +
           line("\33[34m", "+A one") + line("\33[34m", "+B two") + line("\33[34m", "+C three"),
       1, "", {"LINEWRIGHT_COLORS=om=35:nm=34"}},
      {"without colour nothing changes", abc_then, then_abc, unified0({"--color-moved"}),
       "--- A\n+++ B\n@@ -1,3 +0,0 @@\n-A one\n-B two\n-C three\n@@ -7,0 +5,3 @@\n+A one\n"
       "+B two\n+C three\n",
       1},
      {"an unknown mode", "a\n", "b\n", {"--color-moved=blocks"}, "", 2,
       "diff: invalid argument 'blocks' for '--color-moved'\nValid arguments are:\n  - 'no'\n"
       "  - 'plain'\n  - 'zebra'\n  - 'dimmed-zebra'\n"
       "diff: Try 'diff --help' for more information.\n"},
  });
}

}  // namespace
