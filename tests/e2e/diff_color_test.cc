// diff --color: the escape sequences of each coloured style byte for byte,
// the styles that stay plain, the palette of LINEWRIGHT_COLORS with its
// numbers and colour names and its unknown entries, the default of
// LINEWRIGHT_COLOR, bad --color values, and --color=auto at a real terminal
// (a pseudo-terminal of script or tmux) against a pipe and NO_COLOR.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/cases.h"
#include "tests/support/colors.h"
#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// Ends the expected standard error of the cases that exit with status 2, so those cases spell out
// only the message that comes before it.
std::string const try_line = "diff: Try 'diff --help' for more information.\n";

// An aggregate filled by position, so the order of the fields is part of every table below. The
// last three have defaults and can be left off, but a case that sets env must write out err and
// status first, as in {..., colored, "", 1, {"NO_COLOR=1"}}.
struct color_case {
  char const *name;
  std::string file0;              // written to "a"
  std::string file1;              // written to "b"
  std::vector<std::string> args;  // operands a and b are appended
  std::string out;
  std::string err = "";
  // diff exits with 1 when the files differ, which is what nearly all cases expect. Identical
  // files give 0 and usage errors give 2.
  int status = 1;
  // NAME=VALUE settings for this case alone, on top of clean_env.
  std::vector<std::string> env = {};
};

// Whatever the test's own environment says about colour is left out.
std::vector<std::string> const clean_env = {"LC_ALL=C", "TZ=UTC0", "NO_COLOR", "LINEWRIGHT_COLORS",
                                            "LINEWRIGHT_COLOR"};

// For tests that lay out their own directory or compare two runs with each other; the tables of
// single runs go through run_cases instead.
run_result run_diff(std::string const &cwd, std::vector<std::string> const &args,
                    std::vector<std::string> const &env = {}) {
  run_options o;
  o.argv0 = "diff";
  o.args = args;
  o.cwd = cwd;
  o.env = clean_env;
  // The caller's settings go after those of clean_env, so that a test can give a value to a
  // variable which clean_env names bare.
  o.env.insert(o.env.end(), env.begin(), env.end());
  return run_program("diff", o);
}

void run_cases(std::vector<color_case> const &cases) {
  // The callback adds a check that the tables need not state: open_color_at_newline must find
  // nothing to report in the output. The expected strings keep the same rule by closing a colour
  // before the newline and opening it again on the next line.
  run_pair_cases(cases, clean_env,
                 [](run_result const &r) { EXPECT_EQ(open_color_at_newline(r.out), ""); });
}

// Against axcdef this gives one replaced line (2c2) and one appended line (5a6). Only the three
// lines c, d and e lie between the changes, so the normal format shows two hunks while three lines
// of context join them into one, @@ -1,5 +1,6 @@.
std::string const abcde = "a\nb\nc\nd\ne\n";
std::string const axcdef = "a\nx\nc\nd\ne\nf\n";
std::string const c_file0 = "int f(void)\n{\n  one;\n  two;\n  three;\n  four;\n}\n";
std::string const c_file1 = "int f(void)\n{\n  one;\n  two;\n  three;\n  FOUR;\n}\n";

TEST(DiffColor, EachStyle) {
  // Fixed labels take the place of file names and modification times in the two header lines, so
  // the expected output can be a constant.
  std::vector<std::string> const labels = {"-L", "A", "-L", "B"};
  // Takes its argument by value and returns the extended copy. The labels end up behind the style
  // options and before the operands.
  auto with_labels = [&](std::vector<std::string> args) {
    args.insert(args.end(), labels.begin(), labels.end());
    return args;
  };
  run_cases({
      {"normal",
       abcde,
       axcdef,
       {"--color=always"},
       hk("2c2") + rm("< b") + "---\n" + ad("> x") + hk("5a6") + ad("> f")},
      {"normal, delete only", abcde, "a\nc\nd\ne\n", {"--color=always"}, hk("2d1") + rm("< b")},
      {"context", abcde, axcdef, with_labels({"--color=always", "-c"}),
       hd("*** A") + hd("--- B") + hk("***************") + hk("*** 1,5 ****") + "  a\n" +
           rm("! b") + "  c\n  d\n  e\n" + hk("--- 1,6 ----") + "  a\n" + ad("! x") +
           "  c\n  d\n  e\n" + ad("+ f")},
      {"context, removed lines only", abcde, "a\nb\nc\nd\n", with_labels({"--color=always", "-c"}),
       hd("*** A") + hd("--- B") + hk("***************") + hk("*** 2,5 ****") + "  b\n  c\n  d\n" +
           rm("- e") + hk("--- 2,4 ----")},
      {"unified", abcde, axcdef, with_labels({"--color=always", "-u"}),
       hd("--- A") + hd("+++ B") + hk("@@ -1,5 +1,6 @@") + " a\n" + rm("-b") + ad("+x") +
           " c\n d\n e\n" + ad("+f")},
      {"unified with function text", c_file0, c_file1, with_labels({"--color=always", "-U1", "-p"}),
       hd("--- A") + hd("+++ B") + cyan + "@@ -5,3 +5,3 @@" + reset + " " + cyan + "int f(void)" +
           reset + "\n" + "   three;\n" + rm("-  four;") + ad("+  FOUR;") + " }\n"},
      {"context with function text", c_file0, c_file1, with_labels({"--color=always", "-C1", "-p"}),
       hd("*** A") + hd("--- B") + cyan + "***************" + reset + " " + cyan + "int f(void)" +
           reset + "\n" + hk("*** 5,7 ****") + "    three;\n" + rm("!   four;") + "  }\n" +
           hk("--- 5,7 ----") + "    three;\n" + ad("!   FOUR;") + "  }\n"},
  });
}

// Only the text of changed lines is coloured: padding and gutter marks
// stay plain, so the columns line up as without colour.
TEST(DiffColor, SideBySide) {
  // Lacks only the b of abcde, so the comparison has a single removed row and common rows around
  // it.
  std::string const acde = "a\nc\nd\ne\n";
  // At -W 30 the gutter mark is in column 14, counted from 0, and the right text starts at 16:
  // after "b" a tab leads to 8, six spaces to 14, and the tab behind the mark to 16. Under -t
  // there are no tab stops to meet and the right text starts at 17. At -W 20 five characters of
  // each line fit, so both texts are cut there and the reset follows the cut text. Escape
  // sequences must not count towards any of these widths.
  run_cases({
      {"changed rows and an added one",
       abcde,
       axcdef,
       {"--color=always", "-y", "-W", "30"},
       "a\t\ta\n" + red + "b" + reset + "\t      |\t" + green + "x" + reset +
           "\nc\t\tc\nd\t\td\ne\t\te\n\t      >\t" + green + "f" + reset + "\n"},
      {"removed row, left column",
       abcde,
       acde,
       {"--color=always", "-y", "-W", "30", "--left-column"},
       "a\t      (\n" + red + "b" + reset + "\t      <\nc\t      (\nd\t      (\ne\t      (\n"},
      {"suppressed common lines",
       abcde,
       axcdef,
       {"--color=always", "-y", "-W", "30", "--suppress-common-lines"},
       red + "b" + reset + "\t      |\t" + green + "x" + reset + "\n\t      >\t" + green + "f" +
           reset + "\n"},
      {"expanded tabs",
       abcde,
       axcdef,
       {"--color=always", "-y", "-W", "30", "-t"},
       "a                a\n" + red + "b" + reset + "             |  " + green + "x" + reset +
           "\nc                c\nd                d\ne                e\n              >  " +
           green + "f" + reset + "\n"},
      {"lines cut at the column",
       "abcdefghijklmnop\n",
       "ABCDEFGHIJKLMNOPQRS\n",
       {"--color=always", "-y", "-W", "20"},
       red + "abcde" + reset + " |\t" + green + "ABCDE" + reset + "\n"},
      {"a last line without newline on one side",
       "a\nb",
       "a\nc\n",
       {"--color=always", "-y", "-W", "30"},
       "a\t\ta\n" + red + "b" + reset + "\t      \\\t" + green + "c" + reset + "\n"},
  });
}

TEST(DiffColor, HeadersWithNamesAndTimes) {
  scratch_dir dir;
  dir.write("a", "a\n");
  dir.write("b", "b\n");
  // Without labels the headers hold the files' modification times, which no constant can foresee.
  // The plain run on the same two files supplies them, and the coloured run must show the same
  // text.
  run_result plain = run_diff(dir.path(), {"-u", "a", "b"});
  run_result colored = run_diff(dir.path(), {"--color=always", "-u", "a", "b"});
  // Stops the test when there is no difference to show, since the header lines cut out below would
  // then not exist.
  ASSERT_EQ(plain.status, 1);
  // The two positions end the --- line and the +++ line. Both are cut out without their newline,
  // which hd adds back after the reset; the length second - first - 1 leaves out the newline at
  // each end of the second line.
  size_t first = plain.out.find('\n'), second = plain.out.find('\n', first + 1);
  EXPECT_EQ(colored.out, hd(plain.out.substr(0, first)) +
                             hd(plain.out.substr(first + 1, second - first - 1)) +
                             hk("@@ -1 +1 @@") + rm("-a") + ad("+b"));
  EXPECT_EQ(colored.status, 1);
}

TEST(DiffColor, LineShapes) {
  // The marker for a missing newline is never coloured and starts a line of its own, so the colour
  // of the line before it must be closed first. A tab from -T lies inside the colour along with
  // the flag. --suppress-blank-empty drops the space after the flag, leaving a coloured "<" or "-"
  // alone. In "a\n\r" the final carriage return is stripped, so the file has two lines, the second
  // empty: that is why the hunk reads 1,2c1 and a flag with no text is coloured.
  run_cases({
      {"no newline at end, normal",
       "a\nb",
       "a\nc",
       {"--color=always"},
       hk("2c2") + rm("< b") + "\\ No newline at end of file\n---\n" + ad("> c") +
           "\\ No newline at end of file\n"},
      {"no newline at end, unified",
       "a\nb",
       "a\nc",
       {"--color=always", "-u", "-L", "A", "-L", "B"},
       hd("--- A") + hd("+++ B") + hk("@@ -1,2 +1,2 @@") + " a\n" + rm("-b") +
           "\\ No newline at end of file\n" + ad("+c") + "\\ No newline at end of file\n"},
      {"initial tab, unified",
       "a\n",
       "b\n",
       {"--color=always", "-u", "-T", "-L", "A", "-L", "B"},
       hd("--- A") + hd("+++ B") + hk("@@ -1 +1 @@") + rm("-\ta") + ad("+\tb")},
      {"initial tab, normal",
       "a\n",
       "b\n",
       {"--color=always", "-T"},
       hk("1c1") + rm("<\ta") + "---\n" + ad(">\tb")},
      {"empty lines with --suppress-blank-empty",
       "\n",
       "x\n",
       {"--color=always", "--suppress-blank-empty"},
       hk("1c1") + rm("<") + "---\n" + ad("> x")},
      {"empty lines with --suppress-blank-empty, unified",
       "\n",
       "x\n",
       {"--color=always", "-u", "--suppress-blank-empty", "-L", "A", "-L", "B"},
       hd("--- A") + hd("+++ B") + hk("@@ -1 +1 @@") + rm("-") + ad("+x")},
      {"carriage return under -t repeats the flag in the colour",
       "a\rb\n",
       "c\n",
       {"--color=always", "-t"},
       hk("1c1") + rm("< a\r< b") + "---\n" + ad("> c")},
      {"label holding a newline",
       "a\n",
       "b\n",
       {"--color=always", "-u", "-L", "A\nZ", "-L", "B"},
       hd("--- A") + hd("Z") + hd("+++ B") + hk("@@ -1 +1 @@") + rm("-a") + ad("+b")},
      {"identical files print nothing", "a\n", "a\n", {"--color=always", "-u"}, "", "", 0},
      // --strip-trailing-cr takes a lone final carriage return and leaves an
      // empty last line without a newline, and nothing to close before.
      {"empty last line without newline, normal",
       "a\n\r",
       "b\n",
       {"--color=always", "--strip-trailing-cr"},
       hk("1,2c1") + rm("< a") + rm("< ") + "\\ No newline at end of file\n---\n" + ad("> b")},
      {"empty last line without newline, unified",
       "b\n",
       "a\n\r",
       {"--color=always", "-u", "--strip-trailing-cr", "-L", "A", "-L", "B"},
       hd("--- A") + hd("+++ B") + hk("@@ -1 +1,2 @@") + rm("-b") + ad("+a") + ad("+") +
           "\\ No newline at end of file\n"},
  });
}

TEST(DiffColor, RecursiveHeaderIsBold) {
  scratch_dir dir;
  dir.write("d1/f", "a\n");
  dir.write("d2/f", "b\n");
  dir.write("d1/only", "x\n");
  // The header repeats the options as a shell would need them, which puts quotes around
  // --color=always. The files named f give the header and a hunk; d1/only has no partner and
  // yields a plain message.
  run_result r = run_diff(dir.path(), {"-r", "--color=always", "d1", "d2"});
  EXPECT_EQ(r.out, hd("diff -r '--color=always' d1/f d2/f") + hk("1c1") + rm("< a") + "---\n" +
                       ad("> b") + "Only in d1: only\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

// Scripts and formats read by programs stay plain whatever --color says.
TEST(DiffColor, StylesThatStayPlain) {
  // Each entry is a whole option list, since -D needs its name as a separate word. The first word
  // also labels the failures.
  std::vector<std::vector<std::string>> const styles = {
      {"-e"},
      {"-f"},
      {"-n"},
      {"-D", "NAME"},
      {"--line-format=%L"},
      {"-q"},
      {"--sidemerge-merge-assist"},
  };
  scratch_dir dir;
  dir.write("a", abcde);
  dir.write("b", axcdef);
  for (auto const &style : styles) {
    SCOPED_TRACE(style[0]);
    std::vector<std::string> args = style;
    args.push_back("a");
    args.push_back("b");
    run_result plain = run_diff(dir.path(), args);
    // The option goes in front, where it cannot come between -D and NAME. The two runs then differ
    // in nothing else, so the plain run can serve as the expected result.
    args.insert(args.begin(), "--color=always");
    run_result colored = run_diff(dir.path(), args);
    EXPECT_EQ(colored.out, plain.out);
    // Equality alone would also hold if both runs were coloured, so the escape character, octal
    // 33, is looked for separately.
    EXPECT_EQ(colored.out.find('\33'), std::string::npos);
    EXPECT_EQ(colored.err, plain.err);
    EXPECT_EQ(colored.status, plain.status);
  }
}

// never, and auto on a pipe, give today's plain output; always wins over
// NO_COLOR, which only speaks for auto.
TEST(DiffColor, WhenValues) {
  std::string const plain = "2c2\n< b\n---\n> x\n5a6\n> f\n";
  std::string const colored = hk("2c2") + rm("< b") + "---\n" + ad("> x") + hk("5a6") + ad("> f");
  // When --color is repeated, the last one counts, in both orders. The ambiguous abbreviation
  // stops diff before it compares anything: standard output is empty and the status is 2.
  run_cases({
      {"never", abcde, axcdef, {"--color=never"}, plain},
      {"never after always", abcde, axcdef, {"--color=always", "--color=never"}, plain},
      {"always after never", abcde, axcdef, {"--color=never", "--color=always"}, colored},
      {"auto on a pipe", abcde, axcdef, {"--color=auto"}, plain},
      {"the option alone on a pipe", abcde, axcdef, {"--color"}, plain},
      {"always with NO_COLOR", abcde, axcdef, {"--color=always"}, colored, "", 1, {"NO_COLOR=1"}},
      // --color-moved and --color-words share every abbreviation of --color.
      {"an abbreviated option name is ambiguous",
       abcde,
       axcdef,
       {"--col=always"},
       "",
       "diff: option '--col=always' is ambiguous; possibilities: '--color' '--color-moved' "
       "'--color-words'\n" +
           try_line,
       2},
  });
}

// LINEWRIGHT_COLOR is the default of --color; the option wins over it, and
// NO_COLOR still speaks for auto.
TEST(DiffColor, DefaultFromEnvironment) {
  std::string const plain = "2c2\n< b\n---\n> x\n5a6\n> f\n";
  std::string const colored = hk("2c2") + rm("< b") + "---\n" + ad("> x") + hk("5a6") + ad("> f");
  // Gives the env field of a case one setting of the default, so the tables below can state the
  // value alone.
  auto when = [](std::string const &value) {
    return std::vector<std::string>{"LINEWRIGHT_COLOR=" + value};
  };
  // A bare --color means auto and replaces the default, so on a pipe it gives plain output even
  // under LINEWRIGHT_COLOR=always. A bad default costs only a warning: the comparison goes on and
  // the status stays 1. With the option given, the same kind of mistake brings no warning. The -e
  // script lists 5a before 2c because ed commands run from the end of the file, where an edit does
  // not shift the lines still to be changed.
  run_cases({
      {"always", abcde, axcdef, {}, colored, "", 1, when("always")},
      {"never", abcde, axcdef, {}, plain, "", 1, when("never")},
      {"auto on a pipe", abcde, axcdef, {}, plain, "", 1, when("auto")},
      {"empty is unset", abcde, axcdef, {}, plain, "", 1, when("")},
      {"--color=never wins", abcde, axcdef, {"--color=never"}, plain, "", 1, when("always")},
      {"--color=always wins", abcde, axcdef, {"--color=always"}, colored, "", 1, when("never")},
      {"--color alone is auto", abcde, axcdef, {"--color"}, plain, "", 1, when("always")},
      {"always with NO_COLOR",
       abcde,
       axcdef,
       {},
       colored,
       "",
       1,
       {"LINEWRIGHT_COLOR=always", "NO_COLOR=1"}},
      {"a bad value is never, with a warning",
       abcde,
       axcdef,
       {},
       plain,
       "diff: ignoring LINEWRIGHT_COLOR: invalid value 'Always'\n",
       1,
       when("Always")},
      {"a bad value is not read when the option is given",
       abcde,
       axcdef,
       {"--color=always"},
       colored,
       "",
       1,
       when("sometimes")},
      {"scripts stay plain", abcde, axcdef, {"-e"}, "5a\nf\n.\n2c\nx\n.\n", "", 1, when("always")},
  });
}

// --color-words colours unless --color says otherwise, whatever the
// default of LINEWRIGHT_COLOR.
TEST(DiffColor, ColorWordsWhateverTheDefault) {
  scratch_dir dir;
  dir.write("a", "one two three\n");
  dir.write("b", "one 2 three\n");
  run_result unset = run_diff(dir.path(), {"--color-words", "a", "b"});
  run_result never = run_diff(dir.path(), {"--color-words", "a", "b"}, {"LINEWRIGHT_COLOR=never"});
  // Looks only for the start of a sequence, so that this test does not depend on how the changed
  // words are laid out.
  EXPECT_NE(unset.out.find("\33["), std::string::npos) << unset.out;
  // Compares against the run without a default rather than a constant: setting never must change
  // nothing at all.
  EXPECT_EQ(never.out, unset.out);
  EXPECT_EQ(never.err, "");
  // The opposite pair: an explicit --color=never must win over both --color-words and a default of
  // always.
  run_result plain = run_diff(dir.path(), {"--color-words", "--color=never", "a", "b"},
                              {"LINEWRIGHT_COLOR=always"});
  EXPECT_EQ(plain.out.find("\33["), std::string::npos) << plain.out;
}

// trimerge parses diff's output, which a user's default of colour must not
// reach.
TEST(DiffColor, TrimergeIgnoresTheDefault) {
  scratch_dir dir;
  dir.write("mine", "a\nmine\nc\n");
  dir.write("old", "a\nb\nc\n");
  dir.write("yours", "a\nyours\nc\n");
  // Built by hand because run_diff is tied to diff, both as the program and as argv0.
  run_options o;
  o.argv0 = "trimerge";
  o.args = {"-m", "mine", "old", "yours"};
  o.cwd = dir.path();
  o.env = clean_env;
  // Set for trimerge itself, from where a diff it starts would inherit it. Escape sequences in
  // that diff's output would break the parsing or show up in the merged text below.
  o.env.push_back("LINEWRIGHT_COLOR=always");
  run_result r = run_program("trimerge", o);
  EXPECT_EQ(r.out, "a\n<<<<<<< mine\nmine\n||||||| old\nb\n=======\nyours\n>>>>>>> yours\nc\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 1);
}

TEST(DiffColor, Palette) {
  // Spells the output of an untouched palette, which the entries that are ignored must leave as it
  // is. The two strings after it change one part each: the removed line, or both added lines.
  std::string const defaults = hk("2c2") + rm("< b") + "---\n" + ad("> x") + hk("5a6") + ad("> f");
  std::string const purple_rm =
      hk("2c2") + "\33[35m< b" + reset + "\n---\n" + ad("> x") + hk("5a6") + ad("> f");
  std::string const underlined_ad = hk("2c2") + rm("< b") + "---\n" + "\33[4m> x" + reset + "\n" +
                                    hk("5a6") + "\33[4m> f" + reset + "\n";
  auto palette = [](std::string const &value) {
    return std::vector<std::string>{"LINEWRIGHT_COLORS=" + value};
  };
  // Each warning ends in its own newline, so the text for several bad entries is the warnings
  // joined in the order of the entries.
  auto warning = [](std::string const &entry) {
    return "diff: ignoring unknown LINEWRIGHT_COLORS entry '" + entry + "'\n";
  };
  // An unknown entry is left out, named in a warning; the rest applies.
  auto unknown = [&](char const *name, std::string const &value, std::string const &out,
                     std::string const &err) {
    // These cases differ only in palette, output and warning. The status stays 1, because an entry
    // that is left out does not make the run fail.
    return color_case{name, abcde, axcdef, {"--color=always"}, out, err, 1, palette(value)};
  };
  // Colons separate entries and semicolons stay within a value, so rm=1;31:ad=4 is two entries.
  // With hk= the hunk line has neither an opening sequence nor a reset. An ignored entry must not
  // take the place of a good one: rm=nope:rm=35 still gives 35.
  run_cases({
      {"two entries",
       abcde,
       axcdef,
       {"--color=always"},
       hk("2c2") + "\33[1;31m< b" + reset + "\n---\n" + "\33[4m> x" + reset + "\n" + hk("5a6") +
           "\33[4m> f" + reset + "\n",
       "",
       1,
       palette("rm=1;31:ad=4")},
      {"an empty value leaves its part plain",
       abcde,
       axcdef,
       {"--color=always"},
       "2c2\n" + rm("< b") + "---\n" + ad("> x") + "5a6\n" + ad("> f"),
       "",
       1,
       palette("hk=")},
      {"the later of two entries wins, a trailing colon is nothing",
       abcde,
       axcdef,
       {"--color=always"},
       hk("2c2") + "\33[35m< b" + reset + "\n---\n" + ad("> x") + hk("5a6") + ad("> f"),
       "",
       1,
       palette("rm=31:rm=35:")},
      {"headers and function text",
       c_file0,
       c_file1,
       {"--color=always", "-U0", "-p", "-L", "A", "-L", "B"},
       "\33[7m--- A" + reset + "\n\33[7m+++ B" + reset + "\n" + cyan + "@@ -6 +6 @@" + reset +
           " \33[33mint f(void)" + reset + "\n" + rm("-  four;") + ad("+  FOUR;"),
       "",
       1,
       palette("hd=7:fn=33")},
      {"an empty palette", abcde, axcdef, {"--color=always"}, defaults, "", 1, palette("")},
      unknown("an unknown name", "rm=35:xx=1", purple_rm, warning("xx=1")),
      unknown("an unknown colour name", "ad=4:rm=purple", underlined_ad, warning("rm=purple")),
      unknown("an entry without a value", "ad=4:rm", underlined_ad, warning("rm")),
      unknown("an entry without a name", "=31", defaults, warning("=31")),
      unknown("an escape sequence as value", "rm=\33[5m", defaults, warning("rm=\33[5m")),
      unknown("each unknown entry named", "xx=1:rm=35:yy", purple_rm,
              warning("xx=1") + warning("yy")),
      unknown("an unknown entry before one that applies", "rm=nope:rm=35", purple_rm,
              warning("rm=nope")),
      {"a malformed palette says nothing while colour is off",
       abcde,
       axcdef,
       {"--color=never"},
       "2c2\n< b\n---\n> x\n5a6\n> f\n",
       "",
       1,
       palette("xx=1")},
  });
}

// Colour names and attributes in a palette value, alone and combined with
// each other and with numbers, by the sequence they give the removed line.
TEST(DiffColor, PaletteNames) {
  // The names follow the terminal's numbering: bright- adds 60 to a colour and on- adds 10, so red
  // is 31 and bright-red 91, blue is 34 and on-blue 44, and on-bright-black is 30 + 60 + 10 = 100.
  // The prefixes apply to colours only and in that one order, which is why on-bold and
  // bright-on-red are unknown.
  struct name_case {
    char const *value;
    char const *parameters;  // null: unknown, the default stays
  } const names[] = {
      {"black", "30"},        {"red", "31"},          {"green", "32"},
      {"yellow", "33"},       {"blue", "34"},         {"magenta", "35"},
      {"cyan", "36"},         {"white", "37"},        {"bright-red", "91"},
      {"bright-white", "97"}, {"on-blue", "44"},      {"on-bright-black", "100"},
      {"bold", "1"},          {"dim", "2"},           {"italic", "3"},
      {"underline", "4"},     {"blink", "5"},         {"reverse", "7"},
      {"strike", "9"},        {"bold;red", "1;31"},   {"underline;1;on-magenta", "4;1;45"},
      {"red;", "31;"},        {"Red", nullptr},       {"brightred", nullptr},
      {"bright-", nullptr},   {"on-", nullptr},       {"bright-on-red", nullptr},
      {"on-bold", nullptr},   {"red green", nullptr}, {"bold+red", nullptr},
  };
  std::vector<color_case> cases;
  // The value serves as the name of the case too, so a failure shows which one went wrong.
  for (name_case const &n : names) {
    // For bold;red this gives "\33[1;31m". A null takes the default red instead, since the whole
    // entry is dropped, and the same null selects the warning below.
    std::string const open = n.parameters ? std::string("\33[") + n.parameters + "m" : red;
    cases.push_back(
        {n.value,
         abcde,
         axcdef,
         {"--color=always"},
         hk("2c2") + open + "< b" + reset + "\n---\n" + ad("> x") + hk("5a6") + ad("> f"),
         n.parameters
             ? ""
             : "diff: ignoring unknown LINEWRIGHT_COLORS entry 'rm=" + std::string(n.value) + "'\n",
         1,
         {"LINEWRIGHT_COLORS=rm=" + std::string(n.value)}});
  }
  run_cases(cases);
}

TEST(DiffColor, BadValues) {
  // Follows the message about the bad argument, ahead of try_line, and lists the words accepted
  // after --color= exactly as they must be typed.
  std::string const valid = "Valid arguments are:\n  - 'never'\n  - 'always'\n  - 'auto'\n";
  // In the last case "always" is a separate word and so counts as an operand. With a and b
  // appended there are three operands, and diff complains about the third, b.
  run_cases({
      {"unknown word",
       "a\n",
       "b\n",
       {"--color=sometimes"},
       "",
       "diff: invalid argument 'sometimes' for '--color'\n" + valid + try_line,
       2},
      {"empty value",
       "a\n",
       "b\n",
       {"--color="},
       "",
       "diff: invalid argument '' for '--color'\n" + valid + try_line,
       2},
      {"values are case-sensitive",
       "a\n",
       "b\n",
       {"--color=Always"},
       "",
       "diff: invalid argument 'Always' for '--color'\n" + valid + try_line,
       2},
      {"a value must be joined with '='",
       "a\n",
       "b\n",
       {"--color", "always"},
       "",
       "diff: extra operand 'b'\n" + try_line,
       2},
  });
}

// --color=auto at a real terminal. Each driver gives diff a pseudo-terminal
// as standard output and returns what diff wrote there, with the terminal's
// "\r\n" line ends turned back into "\n".
class DiffColorTerminal : public testing::TestWithParam<char const *> {
 protected:
  void SetUp() override {
    // A skip here returns from SetUp and keeps the test body from running. TearDown still follows,
    // and finds socket empty.
    std::string driver = GetParam();
    if (driver == "script" && access("/usr/bin/script", X_OK) != 0)
      GTEST_SKIP() << "script (util-linux) is not installed";
    if (driver == "tmux" && access("/usr/bin/tmux", X_OK) != 0)
      GTEST_SKIP() << "tmux is not installed";
    dir.write("a", abcde);
    dir.write("b", axcdef);
  }
  void TearDown() override {
    // socket is empty again after an ordinary run of with_tmux. It is still set only if that
    // function was left early, when the server would otherwise outlive the test.
    if (!socket.empty()) tmux({"kill-server"});
  }

  // Runs diff with the shell words ARGS in the scratch directory, the
  // environment settings PREFIX in front.
  std::string at_terminal(std::string const &prefix, std::string const &args) {
    // The variables are unset before PREFIX so that its settings survive. PREFIX stands directly
    // before the program and therefore holds for diff alone, as in NO_COLOR=1 '.../diff'
    // --color=auto a b.
    std::string command = "cd '" + dir.path() +
                          "' && unset NO_COLOR LINEWRIGHT_COLORS LINEWRIGHT_COLOR && " + prefix +
                          " '" + bin_path("diff") + "' " + args;
    std::string raw =
        std::string(GetParam()) == "script" ? with_script(command) : with_tmux(command);
    std::string out;
    // Drops a carriage return only when a newline follows, so one that diff itself wrote within a
    // line would stay visible.
    for (size_t i = 0; i < raw.size(); i++)
      if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')) out += raw[i];
    return out;
  }

  std::string with_script(std::string const &command) {
    run_options o;
    // The echo turns diff's status into part of the output, where it can be compared with the
    // rest. It is also the last command, so -e makes script report the echo's status, and 0 is
    // right even though diff returns 1. The typescript goes to /dev/null, as the output is read
    // from script's own standard output.
    o.args = {"-q", "-e", "-c", command + "; echo \"status $?\"", "/dev/null"};
    o.env = {"SHELL=/bin/sh"};
    run_result r = run_program("/usr/bin/script", o);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  run_result tmux(std::vector<std::string> args) {
    run_options o;
    // The socket path gives the test a server apart from any the user is running. Every call must
    // name it, or it would reach another server.
    o.args = {"-S", socket};
    o.args.insert(o.args.end(), args.begin(), args.end());
    // TMUX and TMUX_PANE are named bare to keep out the session the tests may have been started
    // from.
    o.env = {"TMUX", "TMUX_PANE", "SHELL=/bin/sh"};
    return run_program("/usr/bin/tmux", o);
  }

  // The pane's program waits for a line, so that the pane's output is
  // piped into a file before diff writes anything; the echoed line end of
  // that reply is dropped again.
  std::string with_tmux(std::string const &command) {
    // Each run has a server and a file of its own, so that nothing of the
    // run before can be mistaken for this one's.
    runs++;
    socket = dir / ("tmux" + std::to_string(runs) + ".sock");
    std::string raw_path = dir / ("raw" + std::to_string(runs));
    // "read gate" holds everything back until Enter arrives. end-of-run marks the point where the
    // output is complete, and the sleep keeps the pane open so that the server is still there
    // while the file is being read.
    std::string pane = "read gate; " + command + "; echo \"status $?\"; echo end-of-run; sleep 60";
    run_result started = tmux({"new-session", "-d", "-s", "t", "-x", "150", "-y", "40", pane});
    EXPECT_EQ(started.status, 0) << started.err;
    run_result piped = tmux({"pipe-pane", "-o", "-t", "t", "cat > '" + raw_path + "'"});
    EXPECT_EQ(piped.status, 0) << piped.err;
    tmux({"send-keys", "-t", "t", "Enter"});
    std::string raw;
    // Polls every 20 ms for at most 1500 tries, about 30 seconds. Running out of tries is not
    // handled here; the missing mark makes the check after the loop fail and print what did
    // arrive.
    for (int tries = 0; tries < 1500; tries++) {
      // The file is created by the pane's cat and may not exist in the first rounds. It is read
      // from the start each time, so a mark that was cut in half in one round is found whole in a
      // later one.
      if (file_exists(raw_path)) raw = read_file(raw_path);
      if (raw.find("end-of-run\r\n") != std::string::npos) break;
      usleep(20000);
    }
    // Ends the sleep along with the pane, so no run has to wait for it.
    tmux({"kill-server"});
    // Tells TearDown that there is no server left to stop.
    socket.clear();
    size_t end = raw.find("end-of-run\r\n");
    EXPECT_NE(end, std::string::npos) << raw;
    raw = raw.substr(0, end);
    // Only a line end at the very start is taken off: it is the terminal's echo of the Enter sent
    // above, not something diff wrote.
    if (raw.compare(0, 2, "\r\n") == 0) raw.erase(0, 2);
    return raw;
  }

  scratch_dir dir;
  // Path of the running tmux server's socket, and empty whenever no server needs stopping.
  std::string socket;
  int runs = 0;
};

// Every expectation starts a new terminal. The last one pipes diff into cat: the shell reports the
// status of the pipeline's last command, so it ends in "status 0" although the files differ.
TEST_P(DiffColorTerminal, AutoColorsOnlyWithoutNoColor) {
  std::string const plain = "2c2\n< b\n---\n> x\n5a6\n> f\nstatus 1\n";
  std::string const colored =
      hk("2c2") + rm("< b") + "---\n" + ad("> x") + hk("5a6") + ad("> f") + "status 1\n";
  EXPECT_EQ(at_terminal("", "--color=auto a b"), colored);
  EXPECT_EQ(at_terminal("", "--color a b"), colored);
  EXPECT_EQ(at_terminal("NO_COLOR=", "--color a b"), colored);
  EXPECT_EQ(at_terminal("NO_COLOR=1", "--color=auto a b"), plain);
  EXPECT_EQ(at_terminal("", "a b"), plain);
  EXPECT_EQ(at_terminal("", "--color=never a b"), plain);
  EXPECT_EQ(at_terminal("LINEWRIGHT_COLOR=auto", "a b"), colored);
  EXPECT_EQ(at_terminal("LINEWRIGHT_COLOR=auto NO_COLOR=1", "a b"), plain);
  EXPECT_EQ(at_terminal("LINEWRIGHT_COLOR=always", "--color=never a b"), plain);
  // A pipe between diff and the terminal is no terminal.
  EXPECT_EQ(at_terminal("", "--color=auto a b | cat"), "2c2\n< b\n---\n> x\n5a6\n> f\nstatus 0\n");
}

INSTANTIATE_TEST_SUITE_P(Drivers, DiffColorTerminal, testing::Values("script", "tmux"),
                         [](testing::TestParamInfo<char const *> const &param) {
                           // The driver's name becomes the end of the test's name, so a failure or
                           // a skip shows which terminal it belongs to. Such names may hold only
                           // letters, digits and underscores.
                           return std::string(param.param);
                         });

}  // namespace
