// The --version text (its author line for every count of names) and the
// shared pieces of --help: the option table and the report tail.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "lib/proper_name.h"
#include "lib/system.h"
#include "lib/version_etc.h"
#include "tests/support/files.h"

namespace {

// The list is taken by value because a null pointer is appended to it, which marks the end of the
// names for version_etc.
std::string version_text(std::vector<char const *> authors) {
  authors.push_back(nullptr);
  char *data = nullptr;
  size_t size = 0;
  FILE *stream = open_memstream(&data, &size);
  version_etc(stream, "trimerge", "Linewright", "3.3", authors.data());
  // open_memstream sets data and size only on a flush or close, so the stream is closed before
  // they are read. The buffer then belongs to the caller, hence the free.
  fclose(stream);
  std::string text(data, size);
  free(data);
  return text;
}

// Runs PRINT with stdout sent to a scratch file and returns what it wrote.
template <typename F>
std::string captured_stdout(F print) {
  scratch_dir dir;
  std::string path = dir / "out";
  // Text already buffered has to go to the real stdout now, or it would be mixed up with the
  // output of print.
  fflush(stdout);
  // The duplicate keeps the real stdout open while freopen points the stream at the scratch file.
  int saved = dup(STDOUT_FILENO);
  FILE *f = freopen(path.c_str(), "w", stdout);
  EXPECT_NE(f, nullptr);
  print();
  // This flush must come before dup2; text still in the buffer after it would go to the real
  // stdout and be missing from the file.
  fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  return read_file(path);
}

TEST(VersionEtc, Layout) {
  std::string text = version_text({"Ann Author"});
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  ASSERT_EQ(lines.size(), 7u) << text;
  EXPECT_EQ(lines[0], "trimerge (Linewright) 3.3");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // rest of the line, such as a year, is left open.
  EXPECT_EQ(lines[1].rfind("Copyright (C) ", 0), 0u) << lines[1];
  for (int i = 2; i <= 4; i++) EXPECT_FALSE(lines[i].empty()) << "licence line " << i;
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(lines[6], "Written by Ann Author.");
  EXPECT_EQ(text.back(), '\n');
}

TEST(VersionEtc, AuthorLines) {
  // The names are short and distinct, so each expected text shows exactly where lines break: after
  // the third name and again after the seventh. From ten names on, the ninth gives way to
  // "others".
  std::vector<char const *> const names = {"A1", "A2", "A3", "A4", "A5",
                                           "A6", "A7", "A8", "A9", "A10"};
  struct {
    size_t count;
    char const *want;
  } const cases[] = {
      {0, ""},
      {1, "Written by A1.\n"},
      {2, "Written by A1 and A2.\n"},
      {3, "Written by A1, A2, and A3.\n"},
      {4, "Written by A1, A2, A3,\nand A4.\n"},
      {5, "Written by A1, A2, A3,\nA4, and A5.\n"},
      {6, "Written by A1, A2, A3,\nA4, A5, and A6.\n"},
      {7, "Written by A1, A2, A3,\nA4, A5, A6, and A7.\n"},
      {8, "Written by A1, A2, A3,\nA4, A5, A6, A7,\nand A8.\n"},
      {9, "Written by A1, A2, A3,\nA4, A5, A6, A7,\nA8, and A9.\n"},
      {10, "Written by A1, A2, A3,\nA4, A5, A6, A7,\nA8, and others.\n"},
  };
  // The text without authors, up to and including the empty line, must begin every other version
  // text; what follows it is the author part alone.
  std::string const head = version_text({});
  for (auto const &c : cases) {
    std::string text = version_text({names.begin(), names.begin() + c.count});
    ASSERT_EQ(text.substr(0, head.size()), head) << c.count << " authors";
    EXPECT_EQ(text.substr(head.size()), c.want) << c.count << " authors";
  }
}

TEST(HelpTable, EntryLayout) {
  // Static storage lets the lambda below use the table without capturing it, and the null pointer
  // ends it. The entries cover the indenting rules: two spaces go before an entry and before its
  // continuation line that starts with blanks, but not before an empty entry or a continuation
  // line that starts at the margin.
  static char const *const entries[] = {
      "-a, --text                  treat all files as text",
      "",
      "    --help                  display this help and exit",
      "-e, --ed                    output ed script incorporating changes\n"
      "                                from OLDFILE to YOURFILE into MYFILE",
      "FILES are 'FILE1 FILE2' or 'DIR1 DIR2'.\n"
      "If --from-file is given, there are no restrictions on FILES.",
      nullptr,
  };
  std::string out = captured_stdout([] { print_help_table(entries); });
  EXPECT_EQ(out,
            "  -a, --text                  treat all files as text\n"
            "\n"
            "      --help                  display this help and exit\n"
            "  -e, --ed                    output ed script incorporating changes\n"
            "                                  from OLDFILE to YOURFILE into MYFILE\n"
            "  FILES are 'FILE1 FILE2' or 'DIR1 DIR2'.\n"
            "If --from-file is given, there are no restrictions on FILES.\n");
}

TEST(HelpTail, ThreeLinesAfterAnEmptyOne) {
  std::string out = captured_stdout([] { emit_bug_reporting_address(); });
  ASSERT_EQ(out.rfind("\nReport bugs to: ", 0), 0u) << out;
  size_t home = out.find("\nLinewright home page: <");
  ASSERT_NE(home, std::string::npos) << out;
  // The home page line ends in ">" and a newline; adding 2 steps over both to the start of the
  // third line.
  size_t third = out.find(">\n", home) + 2;
  std::string last = out.substr(third);
  EXPECT_NE(last.find(": <"), std::string::npos) << last;
  EXPECT_EQ(last.substr(last.size() - 2), ">\n");
  // One newline for the empty line and one for each of the three lines of text.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4);
}

}  // namespace

namespace {

TEST(ProperName, SpeltInTheLocaleOrAscii) {
  // The C locale cannot represent the c with a cedilla, so the ASCII spelling is returned. This
  // relies on earlier tests having put the C locale back.
  EXPECT_STREQ(proper_name_utf8("Francois Pinard", "Fran\u00e7ois Pinard"), "Francois Pinard");
  // Without this locale only the ASCII half is tested, and the test still passes.
  if (setlocale(LC_ALL, "C.UTF-8")) {
    EXPECT_STREQ(proper_name_utf8("Francois Pinard", "Fran\u00e7ois Pinard"),
                 "Fran\u00e7ois Pinard");
    setlocale(LC_ALL, "C");
  }
}

}  // namespace
