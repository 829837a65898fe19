// The if-then-else output byte for byte: -D NAME, group templates with
// their letters and conditionals, line templates, malformed directives, the
// ignore options; and round trips through unifdef and through line formats
// that reproduce one side.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/cases.h"
#include "tests/support/files.h"
#include "tests/support/gen_pairs.h"
#include "tests/support/run.h"

namespace {

// Rows give no err: stderr must be empty.
void run_cases(std::vector<pair_case> const &cases) { run_pair_cases(cases); }

std::string const abc = "a\nb\nc\n", axc = "a\nx\nc\n";

// Only the changed group prints: the rest of the output is empty.
std::vector<std::string> changed_only(std::string const &format) {
  // The other three kinds of group are set to empty templates, so the output is exactly one
  // expansion of FORMAT for the changed group and a row can give it without surrounding lines.
  return {"--changed-group-format=" + format,
          "--old-group-format=", "--new-group-format=", "--unchanged-group-format="};
}

// The last two rows use the same conditional from both sides. The change has one old line, so n=0
// fails and the else-part prints 1 old lines; the insertion has none, so the then-part is chosen.
TEST(DiffIfdef, WorkedExample) {
  run_cases({
      {"-D",
       abc,
       axc,
       {"-D", "FOO"},
       "a\n#ifndef FOO\nb\n#else /* FOO */\nx\n#endif /* FOO */\nc\n",
       1},
      {"--ifdef",
       abc,
       axc,
       {"--ifdef=FOO"},
       "a\n#ifndef FOO\nb\n#else /* FOO */\nx\n#endif /* FOO */\nc\n",
       1},
      {"ranges of the changed group", abc, axc, changed_only("%df,%dlc%dF,%dL\n"), "2,2c2,2\n", 1},
      {"conditional on old lines", abc, axc, changed_only("%(n=0?no old lines:%dn old lines)\n"),
       "1 old lines\n", 1},
      {"conditional on no old lines",
       "a\n",
       "a\nb\n",
       {"--new-group-format=%(n=0?no old lines:%dn old lines)\n", "--unchanged-group-format="},
       "no old lines\n",
       1},
  });
}

// There are three shapes: a deletion is wrapped in #ifndef, an insertion in #ifdef, and a change
// in #ifndef with #else. The closing comment has an exclamation mark only for the pure deletion.
// The result is a merged file, so unchanged lines are printed in full however far they are from a
// change.
TEST(DiffIfdef, DefineStyle) {
  // An incomplete last line is always completed here, since a directive after it must start on its
  // own line. Identical files without a final newline therefore come out one byte longer, still
  // with status 0.
  run_cases({
      {"identical files", abc, abc, {"-D", "X"}, abc, 0},
      {"deletion and insertion",
       "1\n2\n3\n4\n",
       "1\n3\n4\n5\n",
       {"-D", "X"},
       "1\n#ifndef X\n2\n#endif /* ! X */\n3\n4\n#ifdef X\n5\n#endif /* X */\n",
       1},
      {"first file empty", "", "a\n", {"-D", "X"}, "#ifdef X\na\n#endif /* X */\n", 1},
      {"second file empty", "a\n", "", {"-D", "X"}, "#ifndef X\na\n#endif /* ! X */\n", 1},
      {"both empty", "", "", {"-D", "X"}, "", 0},
      {"incomplete last lines",
       "a\nb",
       "a\nc",
       {"-D", "X"},
       "a\n#ifndef X\nb\n#else /* X */\nc\n#endif /* X */\n",
       1},
      {"identical incomplete files", "a\nb", "a\nb", {"-D", "X"}, "a\nb\n", 0},
      {"only the final newline differs",
       "a\nb",
       "a\nb\n",
       {"-D", "X"},
       "a\n#ifndef X\nb\n#else /* X */\nb\n#endif /* X */\n",
       1},
      {"carriage returns stripped",
       "a\r\nb\r\n",
       "a\r\nc\r\n",
       {"-D", "X", "--strip-trailing-cr"},
       "a\n#ifndef X\nb\n#else /* X */\nc\n#endif /* X */\n",
       1},
      {"a long unchanged prefix is printed whole",
       "1\n2\n3\n4\n5\n6\n7\n8\n9\nA\n",
       "1\n2\n3\n4\n5\n6\n7\n8\n9\nB\n",
       {"-D", "X"},
       "1\n2\n3\n4\n5\n6\n7\n8\n9\n#ifndef X\nA\n#else /* X */\nB\n#endif /* X */\n",
       1},
      {"a long unchanged suffix is printed whole",
       "A\n1\n2\n3\n4\n5\n6\n7\n8\n9\n",
       "B\n1\n2\n3\n4\n5\n6\n7\n8\n9\n",
       {"-D", "X"},
       "#ifndef X\nA\n#else /* X */\nB\n#endif /* X */\n1\n2\n3\n4\n5\n6\n7\n8\n9\n",
       1},
  });
}

// Small letters describe the old file and capitals the new one: n is the number of lines, f the
// first and l the last, e the line before the group and m the line after it. For an empty range l
// is f - 1, so n = l - f + 1 still holds: inserting at the top gives n=0 f=1 e=0 l=0 m=1.
TEST(DiffIfdef, GroupLetters) {
  // Prints all ten values at once, so a row also shows that they agree with one another.
  std::string const letters = "n=%dn f=%df e=%de l=%dl m=%dm N=%dN F=%dF E=%dE L=%dL M=%dM\n";
  // In the row of flags the value is 2 except for m, which is 3. Precision sets a minimum number
  // of digits, so a width of 5 with precision 3 gives two spaces and 002, and a minus sign
  // overrides zero padding. In the last row the changed line is 18, which is 22 in octal and 12 in
  // hexadecimal; the # flag is not accepted, so that directive is copied as text.
  run_cases({
      {"insertion at the top",
       "c\n",
       "a\nb\nc\n",
       {"--new-group-format=" + letters, "--unchanged-group-format="},
       "n=0 f=1 e=0 l=0 m=1 N=2 F=1 E=0 L=2 M=3\n",
       1},
      {"deletion at the end",
       "a\nb\nc\n",
       "a\n",
       {"--old-group-format=" + letters, "--unchanged-group-format="},
       "n=2 f=2 e=1 l=3 m=4 N=0 F=2 E=1 L=1 M=2\n",
       1},
      {"unchanged groups",
       "a\nb\nc\n",
       "a\nX\nc\n",
       {"--unchanged-group-format=" + letters, "--changed-group-format="},
       "n=1 f=1 e=0 l=1 m=2 N=1 F=1 E=0 L=1 M=2\nn=1 f=3 e=2 l=3 m=4 N=1 F=3 E=2 L=3 M=4\n",
       1},
      {"numeric flags, width and precision", abc, axc,
       changed_only("[%5df|%-5df|%05df|%.3df|%5.3df|%.df|%'dm|%-05dF]\n"),
       "[    2|2    |00002|002|  002|2|3|2    ]\n", 1},
      {"octal and hexadecimal", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n",
       "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\nX\n",
       changed_only("%of %xf %Xf %#xf\n"), "22 12 12 %#xf\n", 1},
  });
}

// The test compares two values, each a letter or a decimal number, as numbers, so 7 equals 07. The
// then-part ends at a colon and the else-part at a closing parenthesis; the other character is
// plain text in each part, and a literal directive is needed to print the one that would end it. A
// template may stop inside either part, but one that stops inside the test is malformed and
// printed as written.
TEST(DiffIfdef, Conditionals) {
  // 18446744073709551615 is the largest value that fits in 64 bits. One more must make the
  // directive malformed: if it wrapped around to 0, the test 0=0 would succeed and print a instead
  // of the whole text.
  run_cases({
      {"one new line", abc, axc, changed_only("%(N=1?one:many)"), "one", 1},
      {"several new lines", abc, "a\nx\ny\nc\n", changed_only("%(N=1?one:many)"), "many", 1},
      {"two letters", abc, axc, changed_only("%(n=N?same:differ)"), "same", 1},
      {"two numbers", abc, axc, changed_only("%(7=07?same:differ)"), "same", 1},
      {"largest 64-bit number", abc, axc,
       changed_only("%(18446744073709551615=18446744073709551615?max:no)"), "max", 1},
      {"number past 64 bits is malformed", abc, axc, changed_only("%(18446744073709551616=0?a:b)"),
       "%(18446744073709551616=0?a:b)", 1},
      {"no equals sign", abc, axc, changed_only("%(n?a:b)"), "%(n?a:b)", 1},
      {"no question mark", abc, axc, changed_only("%(n=1:a)"), "%(n=1:a)", 1},
      {"not a letter", abc, axc, changed_only("%(q=1?a:b)"), "%(q=1?a:b)", 1},
      {"nested", abc, axc, changed_only("<%(n=1?%(N=2?x:y):z)>"), "<y>", 1},
      {"nested in the else-part", abc, axc, changed_only("<%(n=0?x:%(N=1?y:z))>"), "<y>", 1},
      {"a literal colon in the then-part", abc, axc, changed_only("%(n=1?%c':':b)"), ":", 1},
      {"a literal parenthesis in the else-part", abc, axc, changed_only("%(n=0?a:%c')')"), ")", 1},
      {"a plain colon in the else-part", abc, axc, changed_only("%(n=0?a:b:c)"), "b:c", 1},
      {"a plain parenthesis in the then-part", abc, axc, changed_only("%(n=1?a)b:c)"), "a)b", 1},
      {"lines inside a part", abc, axc, changed_only("%(n=1?%<:%>)"), "b\n", 1},
      {"ends in the then-part, chosen", abc, axc, changed_only("[%(n=1?one"), "[one", 1},
      {"ends in the then-part, not chosen", abc, axc, changed_only("[%(n=2?one"), "[", 1},
      {"ends in the else-part", abc, axc, changed_only("[%(n=2?one:two"), "[two", 1},
      {"ends after the colon", abc, axc, changed_only("[%(n=1?one:"), "[one", 1},
      {"ends after the question mark", abc, axc, changed_only("[%(n=1?"), "[", 1},
      {"ends in the test", abc, axc, changed_only("[%(n="), "[%(n=", 1},
      // A part that is not chosen is still read directive by directive.
      {"skipped literal colon", abc, axc, changed_only("%(n=0?%c':'x:y)"), "y", 1},
      {"skipped nested conditional", abc, axc, changed_only("%(n=0?%(n=1?x:y)z:w)"), "w", 1},
      {"skipped malformed directive", abc, axc, changed_only("%(n=0?%q:y)|%(n=1?%q:y)"), "y|%q", 1},
      {"skipped lines", abc, axc, changed_only("%(n=0?%<:-)"), "-", 1},
  });
}

// A directive that is not understood is copied character by character rather than reported, and
// the text after it is read normally. The same goes for one cut off by the end of the template,
// such as a lone percent sign or an unfinished literal.
TEST(DiffIfdef, Directives) {
  // Octal escapes take one to three digits: 47 is an apostrophe, 134 a backslash and 101 the
  // letter A, while 777 is 511, which is reduced to 255. Width and precision have no effect on a
  // literal, so even values too large for an int are harmless there, but for a number they make
  // the directive malformed.
  run_cases({
      {"percent", abc, axc, changed_only("100%%\n"), "100%\n", 1},
      {"unrecognised directives", abc, axc, changed_only("%q %+dn %5Q|\n"), "%q %+dn %5Q|\n", 1},
      {"line directives in a group template", abc, axc, changed_only("%L %l %dq"), "%L %l %dq", 1},
      {"character literals", abc, axc, changed_only("%c':'%c'\\47'%c'\\134'%c'\\101'"), ":'\\A", 1},
      {"octal escape modulo 256", abc, axc, changed_only("%c'\\777'"), "\xff", 1},
      {"a NUL byte", abc, axc, changed_only("<%c'\\0'>"), std::string("<\0>", 3), 1},
      {"four octal digits", abc, axc, changed_only("%c'\\1234'"), "%c'\\1234'", 1},
      {"empty literal", abc, axc, changed_only("%c''"), "%c''", 1},
      {"two characters", abc, axc, changed_only("%c'ab'"), "%c'ab'", 1},
      {"no quote", abc, axc, changed_only("%cx"), "%cx", 1},
      {"width and flags of a literal", abc, axc, changed_only("%-05.2c'x'"), "x", 1},
      {"backslash without digits", abc, axc, changed_only("%c'\\x'"), "%c'\\x'", 1},
      {"percent at the very end", abc, axc, changed_only("x%"), "x%", 1},
      {"width at the very end", abc, axc, changed_only("x%-5"), "x%-5", 1},
      {"conversion at the very end", abc, axc, changed_only("x%d"), "x%d", 1},
      {"literal at the very end", abc, axc, changed_only("x%c'"), "x%c'", 1},
      {"escape at the very end", abc, axc, changed_only("x%c'\\1"), "x%c'\\1", 1},
      {"width past int", abc, axc, changed_only("%99999999999dn|"), "%99999999999dn|", 1},
      {"precision past int", abc, axc, changed_only("%.99999999999dn|"), "%.99999999999dn|", 1},
      {"width and precision past int on a literal", abc, axc,
       changed_only("%99999999999.99999999999c'x'|"), "x|", 1},
  });
}

// %l is the line without its newline and %L the line with the newline it has, if any. For the
// incomplete lines b and c the template [%l]%L thus prints [b]b[c]c with nothing between them.
// Directives that belong to group templates are plain text in a line template.
TEST(DiffIfdef, LineTemplates) {
  // Eleven lines put the changed one at a number with two digits, which also looks different in
  // each base: 11, 13 in octal and b in hexadecimal.
  std::string const eleven = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nk\n";
  // The two rows on the old group show that %> prints nothing for a deletion, because there are no
  // new lines, and that %= prints the deleted lines through the unchanged line template, as the
  // leading u shows.
  run_cases({
      {"line numbers",
       eleven,
       "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\nK\n",
       {"--unchanged-line-format=", "--old-line-format=%5dn|%-5dn|%05dn|%xn|%Xn|%on|%.3dn|%l\n",
        "--new-line-format=%dn>%L"},
       "   11|11   |00011|b|B|13|011|k\n11>K\n",
       1},
      {"unchanged line numbers",
       abc,
       axc,
       {"--unchanged-line-format=%dn %l\n", "--old-line-format=", "--new-line-format="},
       "1 a\n3 c\n",
       1},
      {"%l and %L", "a\nb", "a\nc", {"--line-format=[%l]%L"}, "[a]a\n[b]b[c]c", 1},
      {"percent and text", abc, axc, {"--line-format=%%%l\n"}, "%a\n%b\n%x\n%c\n", 1},
      {"malformed directives",
       "a\n",
       "b\n",
       {"--line-format=%<%>%=%df%(n=1?x:y)%"},
       "%<%>%=%df%(n=1?x:y)%%<%>%=%df%(n=1?x:y)%",
       1},
      {"character literal", "a\n", "b\n", {"--line-format=%l%c'\\12'"}, "a\nb\n", 1},
      {"old group shows no new lines", "a\nb\n", "a\n", {"--old-group-format=[%>]"}, "a\n[]", 1},
      {"old group shows its lines as unchanged",
       "a\nb\n",
       "a\n",
       {"--old-group-format=[%=]", "--unchanged-line-format=u%l\n"},
       "ua\n[ub\n]",
       1},
      {"one side: new",
       "a\nb\nc",
       "a\nx\nc",
       {"--old-line-format=", "--new-line-format=%L", "--unchanged-line-format=%L"},
       "a\nx\nc",
       1},
      {"one side: old",
       "a\nb\nc",
       "a\nx\nc",
       {"--old-line-format=%L", "--new-line-format=", "--unchanged-line-format=%L"},
       "a\nb\nc",
       1},
  });
}

TEST(DiffIfdef, ExpandTabs) {
  // The two lines put the tab at columns 0 and 2, so expansion gives 8 and 6 spaces, or 4 and 2
  // with a tab size of 4. A fixed number of spaces per tab would pass the first and fail the
  // second.
  std::string const tabbed0 = "\tx\n", tabbed1 = "ab\ty\n";
  // Tabs are copied untouched unless -t is given, in %L just as in %l and in the lines that -D
  // prints.
  run_cases({
      {"%L copies tabs", tabbed0, tabbed1, {"--line-format=%L"}, "\tx\nab\ty\n", 1},
      {"%L expands tabs",
       tabbed0,
       tabbed1,
       {"--line-format=%L", "-t"},
       "        x\nab      y\n",
       1},
      {"%l expands tabs",
       tabbed0,
       tabbed1,
       {"--line-format=%l|\n", "--expand-tabs"},
       "        x|\nab      y|\n",
       1},
      {"-D expands tabs",
       tabbed0,
       tabbed1,
       {"-D", "X", "-t"},
       "#ifndef X\n        x\n#else /* X */\nab      y\n#endif /* X */\n",
       1},
      {"tab size",
       tabbed0,
       tabbed1,
       {"--line-format=%L", "-t", "--tabsize=4"},
       "    x\nab  y\n",
       1},
      // Without tabs, -t only turns the block copies off: the same bytes
      // must come out line by line.
      {"%l newline line by line", "a\nb", "a\nc", {"--line-format=%l\n", "-t"}, "a\nb\nc\n", 1},
      {"%l newline in blocks", "a\nb", "a\nc", {"--line-format=%l\n"}, "a\nb\nc\n", 1},
      {"%L line by line", "a\nb", "a\nc", {"--line-format=%L", "-t"}, "a\nbc", 1},
      {"%L in blocks", "a\nb", "a\nc", {"--line-format=%L"}, "a\nbc", 1},
      // Stripping the carriage return leaves an empty last line without
      // a newline; %l\n still ends it with one.
      {"%l newline after a lone carriage return, line by line",
       "a\n\r",
       "b\n",
       {"--line-format=%l\n", "--strip-trailing-cr", "-t"},
       "a\n\nb\n",
       1},
      {"%l newline after a lone carriage return, in blocks",
       "a\n\r",
       "b\n",
       {"--line-format=%l\n", "--strip-trailing-cr"},
       "a\n\nb\n",
       1},
  });
}

// A change that is ignored becomes part of the unchanged group around it, and that group is shown
// from the old file unless the template asks for %>. So a deleted blank line stays in the output
// and an inserted one does not appear, both with status 0.
TEST(DiffIfdef, IgnoredChanges) {
  // The two sides of an unchanged group can therefore differ in length. In the row with [3 2] it
  // holds a, a blank line and b from the old file but just a and b from the new one, and the real
  // change after it is still a group of its own.
  run_cases({
      {"deleted blank line", "a\n\nb\n", "a\nb\n", {"-D", "X", "-B"}, "a\n\nb\n", 0},
      {"inserted blank line", "a\nb\n", "a\n\nb\n", {"-D", "X", "-B"}, "a\nb\n", 0},
      {"blank lines before a real change",
       "a\n\nb\nc\n",
       "a\nb\nx\n",
       {"-D", "X", "-B"},
       "a\n\nb\n#ifndef X\nc\n#else /* X */\nx\n#endif /* X */\n",
       1},
      {"ignored change joins the unchanged group",
       "a\n\nb\nc\n",
       "a\nb\nx\n",
       {"-B", "--unchanged-group-format=[%dn %dN]\n", "--changed-group-format=c\n"},
       "[3 2]\nc\n",
       1},
      {"matching lines", "a\nz1\nb\n", "a\nz2\nb\n", {"-D", "X", "-I", "z"}, "a\nz1\nb\n", 0},
      {"matching lines, new side shown",
       "a\nz1\nb\n",
       "a\nz2\nb\n",
       {"-I", "z", "--unchanged-group-format=%>"},
       "a\nz2\nb\n",
       0},
      {"white space", "a\n b\n", "a\nb\n", {"-D", "X", "-w"}, "a\n b\n", 0},
      {"case", "a\nB\n", "a\nb\n", {"-D", "X", "-i"}, "a\nB\n", 0},
      {"case, new side shown",
       "a\nB\n",
       "a\nb\n",
       {"-i", "--unchanged-group-format=%>"},
       "a\nb\n",
       0},
  });
}

// Text that is not printed must still be counted and read. In the last row the changed line is the
// tenth of sixteen, so the groups around it must report 1,9 and 11,16 although none of their lines
// is shown.
TEST(DiffIfdef, NothingToPrint) {
  // An empty line template silences the lines but not the group: the bars and numbers in the group
  // template are still printed around the place where %= yields nothing.
  run_cases({
      {"empty unchanged group, identical", abc, abc, {"--unchanged-group-format="}, "", 0},
      {"empty unchanged lines, identical", abc, abc, {"--unchanged-line-format="}, "", 0},
      {"empty unchanged group, different",
       "1\n2\n3\n4\n5\n6\n7\n8\n9\nA\n",
       "1\n2\n3\n4\n5\n6\n7\n8\n9\nB\n",
       {"--unchanged-group-format="},
       "A\nB\n",
       1},
      {"empty unchanged lines, long prefix",
       "1\n2\n3\n4\n5\n6\n7\n8\n9\nA\n1\n2\n3\n4\n5\n6\n",
       "1\n2\n3\n4\n5\n6\n7\n8\n9\nB\n1\n2\n3\n4\n5\n6\n",
       {"--unchanged-line-format=", "--unchanged-group-format=%=|%df,%dl|"},
       "|1,9|A\nB\n|11,16|",
       1},
  });
}

TEST(DiffIfdef, DeeplyNestedConditionals) {
  // Longer than any stack could take one level of recursion per directive;
  // the length stays below the kernel's limit for one argument.
  std::string format;
  // Each level takes 6 bytes, so with the option name the argument is 120,024 bytes, under the 128
  // KiB that Linux allows for one argument. A higher count would soon keep diff from starting at
  // all.
  for (int i = 0; i < 20000; i++) format += "%(n=n?";
  // The test n=n holds at each level, so the x in the innermost then-part is printed once. No part
  // is closed, which is allowed because a template may end inside a part.
  format += "x";
  run_cases({{"deep", abc, axc, changed_only(format), "x", 1}});
}

TEST(DiffIfdef, NulByteFromAShell) {
  // An argument ends at its first NUL, so the shell hands over the template
  // up to there.
  scratch_dir dir;
  dir.write("a", "a\n");
  dir.write("b", "b\n");
  run_options o;
  o.cwd = dir.path();
  // The $ quoting makes bash turn the escape into a NUL, so diff receives just [%l]. That template
  // has no newline and no %L, which is why the two results stand side by side in the expected
  // output.
  o.args = {"-c", "diff --line-format=$'[%l]\\0%L' a b"};
  run_result r = run_program("/bin/bash", o);
  EXPECT_EQ(r.out, "[a][b]");
  // The shell's status is that of its last command, so this is diff's own 1 for files that differ.
  EXPECT_EQ(r.status, 1);
}

TEST(DiffIfdef, WriteFailure) {
  scratch_dir dir;
  std::string big;
  // About 1.09 MB of text, so the output is far too large to wait in a buffer until diff closes
  // standard output.
  for (int i = 0; i < 100000; i++) big += "line " + std::to_string(i) + "\n";
  dir.write("a", big);
  // The single added line comes at the very end, so nearly all the output is unchanged text, and a
  // failed write has to be noticed while that is printed.
  dir.write("b", big + "x\n");
  // Three ways of producing that text: plain -D, a template worked out for each line, and lines
  // printed from inside a conditional. In the last, n is 100000, so the empty then-part is passed
  // over and %= prints the whole group.
  for (auto const &args : std::vector<std::vector<std::string>>{
           {"-D", "X"}, {"--line-format=%dn %l\n"}, {"--unchanged-group-format=%(n=0?:%=)"}}) {
    SCOPED_TRACE(args[0]);
    run_options o;
    o.argv0 = "diff";
    o.cwd = dir.path();
    o.args = args;
    o.args.push_back("a");
    o.args.push_back("b");
    o.stdout_path = "/dev/full";
    run_result r = run_program("diff", o);
    // Compared in full: the message has no reason from the system after it.
    EXPECT_EQ(r.err, "diff: write failed\n");
    EXPECT_EQ(r.status, 2);
  }
}

// A file with its final newline: what -D makes of an incomplete last line.
std::string with_final_newline(std::string text) {
  // An empty text stays empty: it has no last line to complete, and adding a newline would invent
  // one.
  if (!text.empty() && text.back() != '\n') text += '\n';
  return text;
}

// Holds the generated texts for comparison and the same texts on disk for diff. The paths point
// into dir, so the object has to outlive each run that uses them.
struct prepared_pair {
  generated_pair pair;
  scratch_dir dir;
  std::string path0, path1;
  // The members are initialised in the order they are declared, so both the texts and the
  // directory exist before the body writes the files.
  explicit prepared_pair(pair_recipe const &recipe) : pair(generate_pair(recipe)) {
    path0 = dir.write("old", pair.file0);
    path1 = dir.write("new", pair.file1);
  }
  // Compares bytes, so a missing final newline alone counts as a difference. That holds only for
  // runs without options that ignore changes.
  int expected_status() const { return pair.file0 == pair.file1 ? 0 : 1; }
};

// The old file always goes first and the new one second, after the options; swapping them would
// swap the sides in each round trip below.
run_result run_diff(prepared_pair const &p, std::vector<std::string> args) {
  run_options o;
  o.argv0 = "diff";
  o.args = std::move(args);
  o.args.push_back(p.path0);
  o.args.push_back(p.path1);
  return run_program("diff", o);
}

TEST(DiffIfdefRoundTrip, DefineThroughUnifdef) {
  // The generated lines hold no preprocessor directives, so unifdef resolves
  // exactly the conditionals diff wrote.
  for (pair_recipe const &recipe : standard_pairs()) {
    SCOPED_TRACE(recipe.name);
    prepared_pair p(recipe);
    run_result d = run_diff(p, {"-D", "NAME"});
    EXPECT_EQ(d.err, "");
    // Asserted because the merged text is of no use after a failed run; the test stops here
    // instead of feeding it to unifdef.
    ASSERT_EQ(d.status, p.expected_status());
    // Defining NAME keeps the #ifdef and #else branches and so rebuilds the new file, while
    // undefining it keeps the #ifndef branches and rebuilds the old one.
    for (auto const &[option, side] :
         {std::pair{"-DNAME", p.pair.file1}, std::pair{"-UNAME", p.pair.file0}}) {
      SCOPED_TRACE(option);
      run_options o;
      o.args = {option};
      o.stdin_data = d.out;
      run_result u = run_program("/usr/bin/unifdef", o);
      // unifdef's status says whether it changed anything.
      EXPECT_TRUE(u.status == 0 || u.status == 1) << u.err;
      EXPECT_EQ(u.err, "");
      // The texts are compared inside EXPECT_TRUE so that a failure does not print two whole
      // files.
      EXPECT_TRUE(u.out == with_final_newline(side)) << "rebuilt file differs";
    }
  }
}

TEST(DiffIfdefRoundTrip, LineFormatsReproduceOneSide) {
  for (pair_recipe const &recipe : standard_pairs()) {
    SCOPED_TRACE(recipe.name);
    prepared_pair p(recipe);
    // Either file is enough to rule out the run with -t, since both contribute lines to the output
    // and an expanded tab would no longer match the original.
    bool const has_tabs = p.pair.file0.find('\t') != std::string::npos ||
                          p.pair.file1.find('\t') != std::string::npos;
    for (bool expand : {false, true}) {
      // -t turns the block copies off; a text without tabs must come out
      // the same line by line.
      if (expand && has_tabs) continue;
      SCOPED_TRACE(expand ? "line by line" : "in blocks");
      // Leaves out the lines found only in the old file and copies the rest, which is exactly the
      // new file. %L adds no newline of its own, so an incomplete last line also comes back
      // unchanged and needs no with_final_newline.
      std::vector<std::string> keep_new = {"--old-line-format=", "--new-line-format=%L",
                                           "--unchanged-line-format=%L"};
      // The mirror image: old and unchanged lines are copied and new ones left out, which gives
      // back the old file.
      std::vector<std::string> keep_old = {"--old-line-format=%L",
                                           "--new-line-format=", "--unchanged-line-format=%L"};
      if (expand) {
        keep_new.push_back("-t");
        keep_old.push_back("-t");
      }
      // The status must still say that the files differ, although the output is a plain copy of
      // one of them.
      run_result n = run_diff(p, keep_new);
      EXPECT_EQ(n.err, "");
      EXPECT_EQ(n.status, p.expected_status());
      EXPECT_TRUE(n.out == p.pair.file1) << "new side differs";
      run_result o = run_diff(p, keep_old);
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(o.status, p.expected_status());
      EXPECT_TRUE(o.out == p.pair.file0) << "old side differs";
    }
  }
}

}  // namespace
