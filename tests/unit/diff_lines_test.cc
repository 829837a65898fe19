// Reading, the binary test, the common prefix and suffix, the line tables
// and the equivalence classes under every ignore option.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/input/mapping.h"
#include "src/diff/lines/lines.h"
#include "tests/unit/diff_pair_fixture.h"

namespace {

class DiffLines : public ::testing::Test {};

// Whether middle line I0 of side 0 and I1 of side 1 share a class.
bool same_class(loaded_pair const &p, lin i0, lin i1) {
  // Both sides draw their class numbers from one numbering, so equal numbers mean equivalent lines
  // even across files.
  return class_at(&p.sides[0], p.sides[0].line_class, i0) ==
         class_at(&p.sides[1], p.sides[1].line_class, i1);
}

TEST_F(DiffLines, identical_files_are_all_prefix) {
  for (bool same_file : {false, true}) {
    // With same_file set, both sides must share one buffer, which the last check of the loop tests
    // by comparing the pointers.
    loaded_pair p("one\ntwo\nthree\n", "one\ntwo\nthree\n", same_file);
    ASSERT_FALSE(p.binary);
    for (input_file const &s : p.sides) {
      EXPECT_EQ(s.middle_lines, 0);
      EXPECT_EQ(s.prefix_lines, 3);
      // Real classes are numbered from 1, so a count of 1 means that none has been made.
      EXPECT_EQ(s.class_count, 1) << "no class is created";
      EXPECT_EQ(s.prefix_end, s.buffer + s.byte_count);
    }
    EXPECT_EQ(p.sides[0].buffer == p.sides[1].buffer, same_file);
  }
}

TEST_F(DiffLines, missing_final_newline) {
  struct {
    char const *name;
    white_space_mode mode;
    output_style_value style;
    bool equal;
  } const cases[] = {
      {"normal style keeps them apart", WS_EXACT, STYLE_NORMAL, false},
      {"tab expansion keeps them apart", WS_TAB_EXPANSION, STYLE_UNIFIED, false},
      {"-Z joins them", WS_TRAILING, STYLE_NORMAL, true},
      {"-b joins them", WS_CHANGE, STYLE_NORMAL, true},
      {"-w joins them", WS_ALL, STYLE_NORMAL, true},
      {"ed style joins them", WS_EXACT, STYLE_ED, true},
      {"forward ed style joins them", WS_EXACT, STYLE_FORWARD_ED, true},
  };
  for (auto const &c : cases) {
    compare_options options;
    options.white_space = c.mode;
    // The option is derived from the style, so the table needs no column for it.
    options.ed_like = c.style == STYLE_ED || c.style == STYLE_FORWARD_ED;
    loaded_pair p("x\ny", "x\ny\n", options);
    EXPECT_TRUE(p.sides[0].missing_newline) << c.name;
    EXPECT_FALSE(p.sides[1].missing_newline) << c.name;
    bool ed = c.style == STYLE_ED || c.style == STYLE_FORWARD_ED;
    // In these styles the last line joins the common prefix. No middle line is left, so the class
    // and text checks below must be skipped.
    if (ed) {
      // The appended newline makes the texts byte for byte the same.
      EXPECT_EQ(p.sides[0].middle_lines, 0) << c.name;
      continue;
    }
    // With the newline appended both buffers hold the same bytes, yet the last line must stay out
    // of the prefix. Only then can its class say whether the missing newline counts under this
    // mode.
    ASSERT_EQ(p.sides[0].middle_lines, 1) << c.name;
    ASSERT_EQ(p.sides[1].middle_lines, 1) << c.name;
    EXPECT_EQ(same_class(p, 0, 0), c.equal) << c.name;
    // The incomplete line ends before its appended newline.
    EXPECT_EQ(p.line(0, 0), "y") << c.name;
    EXPECT_EQ(p.line(1, 0), "y\n") << c.name;
  }
}

TEST_F(DiffLines, ed_styles_keep_the_appended_newline) {
  struct {
    char const *name;
    output_style_value style;
    char const *last0;
  } const cases[] = {
      {"normal", STYLE_NORMAL, "y"},
      {"ed", STYLE_ED, "y\n"},
      {"forward ed", STYLE_FORWARD_ED, "y\n"},
  };
  for (auto const &c : cases) {
    compare_options options;
    options.ed_like = c.style == STYLE_ED || c.style == STYLE_FORWARD_ED;
    loaded_pair p("x\ny", "x\nz\n", options);
    ASSERT_EQ(p.sides[0].middle_lines, 1) << c.name;
    EXPECT_EQ(p.line(0, 0), c.last0) << c.name;
    EXPECT_EQ(p.line(1, 0), "z\n") << c.name;
    // The recorded lines are just the one middle line: without context, the common x needs no
    // entry.
    EXPECT_EQ(p.sides[0].valid_lines, 1) << c.name;
  }
}

TEST_F(DiffLines, strip_trailing_cr) {
  compare_options options;
  options.strip_trailing_cr = true;
  {
    loaded_pair p("a\r\nb\r\nc\r", "a\nb\nc", options);
    // The text has 8 bytes. Three carriage returns go and one newline is appended at the end,
    // which makes 6.
    EXPECT_EQ(p.sides[0].byte_count, 6u);
    EXPECT_EQ(p.sides[0].middle_lines, 0) << "CR LF equals LF, a final CR goes too";
  }
  {
    loaded_pair p("a\rb\r\n", "ab\n", options);
    ASSERT_EQ(p.sides[0].middle_lines, 1);
    EXPECT_EQ(p.line(0, 0), "a\rb\n") << "a lone CR stays";
    EXPECT_FALSE(same_class(p, 0, 0));
  }
}

// Each row: two one-line files under a setting; whether the lines share a
// class.
TEST_F(DiffLines, classes_under_ignore_options) {
  // Under -E a blank run is judged by the column it reaches. In the backspace rows, x moves to
  // column 1 and the backspace returns to 0, so the tab reaches column 8. A space before the tab
  // changes nothing, since the tab still stops at 8, but a run of fewer than eight spaces falls
  // short.
  struct {
    char const *name;
    white_space_mode mode;
    bool fold;
    std::string a, b;
    bool equal;
  } const cases[] = {
      {"exact differs", WS_EXACT, false, "a b\n", "a  b\n", false},
      {"-E tab at column 3 is five spaces", WS_TAB_EXPANSION, false, "abc\tx\n", "abc     x\n",
       true},
      {"-E tab is not four spaces", WS_TAB_EXPANSION, false, "abc\tx\n", "abc    x\n", false},
      {"-E space then tab is a tab", WS_TAB_EXPANSION, false, "x\b\ty\n", "x\b \ty\n", true},
      {"-E backspace takes the hash column back", WS_TAB_EXPANSION, false, "x\b\ty\n",
       "x\b      y\n", false},
      {"-E keeps trailing blanks", WS_TAB_EXPANSION, false, "a\tb\n", "a\tb \n", false},
      {"-E -Z expanded tab and trailing blanks", WS_TAB_EXPANSION_AND_TRAILING, false, "a\tb\n",
       "a       b \t \n", true},
      {"-Z trailing blanks", WS_TRAILING, false, "a b\n", "a b \t\n", true},
      {"-Z inner blanks count", WS_TRAILING, false, "a b\n", "a  b\n", false},
      {"-b two spaces are one", WS_CHANGE, false, "a  b\n", "a b\n", true},
      {"-b tab is a space", WS_CHANGE, false, "a\tb\n", "a b\n", true},
      {"-b trailing space", WS_CHANGE, false, "a b \n", "a b\n", true},
      {"-b no space is not a space", WS_CHANGE, false, "ab\n", "a b\n", false},
      {"-w two spaces", WS_ALL, false, "a  b\n", "a b\n", true},
      {"-w no space", WS_ALL, false, "ab\n", "a  b \n", true},
      {"-w leading space", WS_ALL, false, "  ab\n", "ab\n", true},
      {"-i case", WS_EXACT, true, "Hello World\n", "hELLO wORLD\n", true},
      {"-i other text", WS_EXACT, true, "Hello\n", "Help!\n", false},
      {"-i lengths differ", WS_EXACT, true, "ab c\n", "abc\n", false},
      {"-i -b", WS_CHANGE, true, "A  B\n", "a b\n", true},
      {"-i -w", WS_ALL, true, "A B\n", "ab\n", true},
  };
  for (auto const &c : cases) {
    compare_options options;
    options.white_space = c.mode;
    options.ignore_case = c.fold;
    loaded_pair p("first\n" + c.a + "last\n", "first\n" + c.b + "last\n", options);
    if (c.equal && p.sides[0].middle_lines == 0) continue;  // byte-equal
    ASSERT_EQ(p.sides[0].middle_lines, 1) << c.name;
    ASSERT_EQ(p.sides[1].middle_lines, 1) << c.name;
    EXPECT_EQ(same_class(p, 0, 0), c.equal) << c.name;
  }
}

// Blank runs cost time in proportion to their bytes, not to the columns
// they span or to the square of their length: a wide run is hashed by the
// width it reaches, and a line comparison tests each stretch for trailing
// blanks once. Runs that lines_differ finds equal still share a class.
TEST_F(DiffLines, long_blank_runs_are_classified_quickly) {
  // With a tab size of 100000, a tab in column 0 reaches the same column as these spaces.
  std::string const wide(100000, ' ');
  // Tabs and vertical tabs against the same columns in spaces: every tab is
  // a mismatch followed by a long blank rest that is not trailing.
  std::string tabbed, spaced = " ";
  // The leading space of spaced makes its first run eight columns wide, like a tab from column 0.
  // Each vertical tab then takes one column, so the next tab runs from 9 to 16 and needs only
  // seven spaces.
  for (int k = 0; k < 300000; k++) {
    tabbed += "\t\v";
    spaced += "       \v";
  }
  struct {
    char const *name;
    uint64_t tabs;
    white_space_mode mode;
    std::string a, b;
    bool equal;
  } const cases[] = {
      {"wide tab equals its spaces", 100000, WS_TAB_EXPANSION, "\ta\n", wide + "a\n", true},
      {"wide tab is not one space fewer", 100000, WS_TAB_EXPANSION, "\ta\n", wide.substr(1) + "a\n",
       false},
      {"space then wide tab", 100000, WS_TAB_EXPANSION, "x \ty\n", "x\ty\n", true},
      {"wide tab, -E -Z", 100000, WS_TAB_EXPANSION_AND_TRAILING, "\ta \n", wide + "a\n", true},
      {"largest tab stop, equal runs", MAX_COLUMNS, WS_TAB_EXPANSION, "x \t\ty\n", "x\t\ty\n",
       true},
      {"largest tab stop, other text", MAX_COLUMNS, WS_TAB_EXPANSION, "x\t\ty\n", "x\t\tz\n",
       false},
      {"largest tab stop, fewer tabs", MAX_COLUMNS, WS_TAB_EXPANSION_AND_TRAILING, "\t\ty\n",
       "\ty\n", false},
      {"-E -Z long mixed blanks", 8, WS_TAB_EXPANSION_AND_TRAILING, tabbed + "x\n", spaced + "x\n",
       true},
      {"-E -Z long mixed blanks, other text", 8, WS_TAB_EXPANSION_AND_TRAILING, tabbed + "x\n",
       spaced + "y\n", false},
      {"-Z long mixed blanks", 8, WS_TRAILING, tabbed + "x\n", spaced + "x\n", false},
  };
  for (auto const &c : cases) {
    // A child, so that a loop over every column, or over the rest of the
    // line at every blank, shows as a timeout.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // If the child is still busy after ten seconds, SIGALRM ends it, and the parent sees a
      // signal in place of an exit status.
      alarm(10);
      compare_options options;
      options.tabsize = c.tabs;
      options.white_space = c.mode;
      bool equal;
      {
        loaded_pair p("first\n" + c.a + "last\n", "first\n" + c.b + "last\n", options);
        // The line counts are tested first, so same_class is not asked about a middle line that
        // does not exist.
        equal = p.sides[0].middle_lines == 1 && p.sides[1].middle_lines == 1 && same_class(p, 0, 0);
      }
      // _exit skips the exit handlers and buffered output that the child inherited from the test
      // program. It runs no destructors either, so the pair sits in an inner block that has
      // already ended.
      _exit(equal == c.equal ? 0 : 1);
    }
    int status;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << c.name << ": killed by signal " << WTERMSIG(status);
    // The exit status means something only when the child ended by itself and not by a signal.
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0) << c.name;
    }
  }
}

TEST_F(DiffLines, classes_are_numbered_in_order_of_first_appearance) {
  loaded_pair p("x\na\nb\na\ny\n", "x\nc\nb\nb\ny\n");
  ASSERT_EQ(p.sides[0].middle_lines, 3);
  // Side 0 is numbered first: a gets 1 and b gets 2. Side 1 then adds 3 for c and finds b again as
  // 2.
  EXPECT_EQ(p.classes(0), (std::vector<lin>{1, 2, 1}));
  EXPECT_EQ(p.classes(1), (std::vector<lin>{3, 2, 2}));
  // The count is one past the highest number, 3, because 0 is not given to a line. Both sides
  // report the same total.
  EXPECT_EQ(p.sides[0].class_count, 4);
  EXPECT_EQ(p.sides[1].class_count, 4);
}

TEST_F(DiffLines, horizon_and_context_lines) {
  std::string a, b;
  for (int k = 1; k <= 10; k++) {
    a += "line " + std::to_string(k) + "\n";
    b += k == 6 ? "changed\n" : "line " + std::to_string(k) + "\n";
  }
  struct {
    char const *name;
    lin horizon, context;
    bool no_output;
    // Expected values for both sides. A horizon of 2 moves two lines from the prefix and two from
    // the suffix into the middle: 5 - 2 = 3 and 1 + 2 + 2 = 5. A context of 3 leaves the middle
    // alone but records lines from -3 up to 1 + 3 = 4. With everything recorded the range is -5 to
    // 1 + 4 = 5.
    lin prefix, middle, base, valid;
  } const cases[] = {
      {"plain", 0, 0, true, 5, 1, 0, 1},
      {"two horizon lines each way", 2, 0, true, 3, 5, 0, 5},
      {"context keeps the last prefix lines and the first suffix lines", 0, 3, true, 5, 1, -3, 4},
      {"all lines recorded when common lines may print", 0, 3, false, 5, 1, -5, 5},
  };
  for (auto const &c : cases) {
    compare_options options;
    options.horizon_lines = c.horizon;
    options.context = c.context;
    options.only_hunks_shown = c.no_output;
    loaded_pair p(a, b, options);
    for (input_file const &s : p.sides) {
      EXPECT_EQ(s.prefix_lines, c.prefix) << c.name;
      EXPECT_EQ(s.middle_lines, c.middle) << c.name;
      EXPECT_EQ(s.line_starts_base, c.base) << c.name;
      EXPECT_EQ(s.valid_lines, c.valid) << c.name;
    }
    // Indexes count from the first middle line, so prefix lines are negative and suffix lines
    // follow the middle. With a base of -3 and a prefix of 5, the first one checked is line -3 + 5
    // + 1 = 3.
    for (lin i = c.base; i < c.valid; i++) {
      lin number = i + c.prefix + 1;
      std::string want = "line " + std::to_string(number) + "\n";
      EXPECT_EQ(p.line(0, i), want) << c.name << " side 0 line " << i;
      if (number != 6) {
        EXPECT_EQ(p.line(1, i), want) << c.name << " side 1 line " << i;
      }
    }
  }
}

TEST_F(DiffLines, file_shorter_than_context_keeps_all_prefix_lines) {
  compare_options options;
  options.context = 100;
  loaded_pair p("a\nb\nc\n", "a\nb\nd\n", options);
  EXPECT_EQ(p.sides[0].prefix_lines, 2);
  // The base stops at the two prefix lines that exist and does not run to -100.
  EXPECT_EQ(p.sides[0].line_starts_base, -2);
  EXPECT_EQ(p.line(0, -2), "a\n");
  EXPECT_EQ(p.line(1, -1), "b\n");
}

TEST_F(DiffLines, ring_of_prefix_lines_keeps_the_last_ones_in_order) {
  compare_options options;
  options.context = 3;
  std::string common;
  // The common lines are numbered 0 to 36, so the three that a context of 3 keeps are 34, 35 and
  // 36, with index -1 for the last.
  for (int k = 0; k < 37; k++) common += "common " + std::to_string(k) + "\n";
  loaded_pair p(common + "old\n", common + "new\n", options);
  for (input_file const &s : p.sides) {
    EXPECT_EQ(s.prefix_lines, 37);
    EXPECT_EQ(s.line_starts_base, -3);
  }
  for (int f = 0; f < 2; f++) {
    EXPECT_EQ(p.line(f, -3), "common 34\n");
    EXPECT_EQ(p.line(f, -2), "common 35\n");
    EXPECT_EQ(p.line(f, -1), "common 36\n");
  }
}

TEST_F(DiffLines, buffer_invariants) {
  // The sizes lie around a word: abcdefgh fills 8 bytes and its appended newline needs a ninth,
  // while abcdefg with its own newline ends exactly at the word.
  std::string texts[] = {"", "a", "a\n", "abcdefgh", "abcdefg\n", std::string(10000, 'z')};
  for (std::string const &t : texts) {
    loaded_pair p(t, t + "tail\n");
    for (input_file const &s : p.sides) {
      // Buffers start on a word boundary and are whole words long, so a routine that reads aligned
      // words stays inside them up to the zero word.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(s.buffer) % 8, 0u);
      EXPECT_EQ(s.buffer_size % 8, 0u);
      EXPECT_GE(s.buffer_size, s.byte_count + 8) << "room for the zero word";
      // An empty side has no last byte to look at, and no newline is added to it.
      if (s.byte_count) {
        EXPECT_EQ(s.buffer[s.byte_count - 1], '\n');
      }
    }
    // An empty file does not count as missing its newline, since it has no line to complete.
    EXPECT_EQ(p.sides[0].missing_newline, !t.empty() && t.back() != '\n') << t.size();
  }
}

// Whether the page at ADDRESS is in this process's page tables.
bool page_present(void const *address) {
  int fd = open("/proc/self/pagemap", O_RDONLY);
  // Answers true when the page table cannot be read, so a false answer always comes from a real
  // entry.
  if (fd < 0) return true;
  uint64_t entry = 0;
  // The pagemap file holds one 8-byte entry for each virtual page, so the page number times 8 is
  // the offset of the entry.
  off_t at = static_cast<off_t>(reinterpret_cast<uintptr_t>(address) / sysconf(_SC_PAGESIZE) * 8);
  bool read_ok = pread(fd, &entry, sizeof entry, at) == static_cast<ssize_t>(sizeof entry);
  close(fd);
  // Bit 63 of an entry is set while the page is in memory.
  return !read_ok || entry >> 63;
}

// A large mapped pair: the line stage gives side 1's text back behind it,
// and the lines read through the tables afterwards (from the file again)
// are those of the text; the classes are those of the pair read, not
// mapped.
TEST_F(DiffLines, text_given_back_reads_again) {
  std::string a, b;
  // More text than the stage holds at a time, and repeated lines, which
  // are classified by the lines first seen.
  for (int i = 0; i < 500000; i++) {
    // The remainder makes the last 100000 lines repeat the first 100000. The whole text comes to
    // about 11.8 million bytes.
    std::string tail = std::to_string(i % 400000) + " of the text\n";
    a += "line " + tail;
    // One line in a thousand differs, 500 in all, and the first is at index 7, so the middle takes
    // in nearly the whole text.
    b += i % 1000 == 7 ? "other " + std::to_string(i) + "\n" : "line " + tail;
  }
  compare_options mapped;
  loaded_pair p(a, b, mapped);
  // A nonzero size shows that the file was really mapped; the page check below would mean nothing
  // for a buffer that was read.
  ASSERT_NE(p.sides[1].mapped_size, 0u);
  // This has to come before the comparisons below, since reading the text of side 1 brings its
  // pages back.
  EXPECT_FALSE(page_present(p.sides[1].buffer)) << "side 1's first page was given back";
  compare_options read = mapped;
  // The second pair holds the same text in ordinary buffers and serves as the reference.
  read.map_large_files = false;
  loaded_pair q(a, b, read);
  ASSERT_EQ(q.sides[1].mapped_size, 0u);
  for (int f = 0; f < 2; f++) {
    ASSERT_EQ(p.middle(f), q.middle(f)) << "side " << f;
    ASSERT_EQ(p.classes(f), q.classes(f)) << "side " << f;
  }
}

TEST_F(DiffLines, binary_test_looks_at_the_first_block_only) {
  // The first block is a buffer of the file's preferred I/O size.
  scratch_dir probe;
  struct stat st;
  ASSERT_EQ(stat(probe.write("probe", "x").c_str(), &st), 0);
  // Falls back to 4096 when the file system reports no preferred size.
  size_t block = st.st_blksize > 0 ? st.st_blksize : 4096;
  // Three blocks long, so the NUL at twice the block size lies past the first block and the one at
  // byte 10 lies inside it.
  std::string late(3 * block, 'a'), early = late;
  late[2 * block] = '\0';
  early[10] = '\0';
  struct {
    char const *name;
    std::string a, b;
    bool as_text, binary;
  } const cases[] = {
      {"NUL beyond the first block is text", late, "a\n", false, false},
      {"NUL in the first block is binary", early, "a\n", false, true},
      {"NUL in side 1's first block is binary", "a\n", early, false, true},
      {"-a reads NUL bytes as text", early, "a\n", true, false},
      {"two empty files", "", "", false, false},
  };
  for (auto const &c : cases) {
    compare_options options;
    options.text = c.as_text;
    loaded_pair p(c.a, c.b, options);
    EXPECT_EQ(p.binary, c.binary) << c.name;
    if (!c.binary) {
      // A text that does not end in a newline gains one byte, so the late row counts three blocks
      // plus 1; an empty file stays at 0.
      EXPECT_EQ(p.sides[0].byte_count, c.a.size() + (!c.a.empty() && c.a.back() != '\n')) << c.name;
    }
  }
}

TEST_F(DiffLines, pipe_longer_than_a_block_and_absent_side) {
  std::string data;
  // About 309000 bytes, more than a pipe normally holds. The writer would block without a reader,
  // so it runs in a child while the parent reads.
  for (int k = 0; k < 20000; k++) data += "pipe line " + std::to_string(k) + "\n";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    size_t done = 0;
    while (done < data.size()) {
      // Pieces of 777 bytes fall out of step with the lines and with round block sizes, so the
      // reader has to cope with short reads and split lines. A short write is continued from where
      // it stopped.
      ssize_t n = write(fds[1], data.data() + done, std::min<size_t>(data.size() - done, 777));
      if (n <= 0) _exit(1);
      done += n;
    }
    _exit(0);
  }
  // The parent's own write end must go before reading, or the end of the data would never be seen
  // even after the child exits.
  close(fds[1]);
  input_file sides[2] = {};
  sides[0].desc = fds[0];
  sides[0].name = "pipe";
  ASSERT_EQ(fstat(fds[0], &sides[0].stat), 0);
  // A side marked absent has nothing to open and is read as an empty file.
  sides[1].desc = FD_ABSENT;
  sides[1].name = "absent";
  compare_options const options;
  EXPECT_EQ(read_pair(sides, false, false, &options), PAIR_TEXT);
  // Works on the buffers that read_pair filled, so it must come second.
  prepare_lines(sides, &options);
  int status;
  waitpid(child, &status, 0);
  close(fds[0]);
  EXPECT_EQ(std::string(sides[0].buffer, sides[0].byte_count), data);
  EXPECT_EQ(sides[1].byte_count, 0u);
  // Nothing can be common with an empty side, so all 20000 lines are in the middle.
  EXPECT_EQ(sides[0].middle_lines, 20000);
  EXPECT_EQ(sides[1].middle_lines, 0);
  release_buffer(&sides[0]);
  release_buffer(&sides[1]);
  for (input_file &s : sides) {
    free(s.line_class);
    // line_starts points at the entry of the first middle line, so that prefix lines can have
    // negative indexes. Adding the base, zero or less, leads back to the start of the allocation,
    // which is what free needs.
    free(s.line_starts + s.line_starts_base);
  }
}

// A regular file is read to its end as it is when read, not as its status
// said: nothing is lost when it grows, nothing invented when it shrinks.
TEST_F(DiffLines, file_that_changes_size_after_its_status) {
  std::string start;
  for (int k = 0; k < 2000; k++) start += "line " + std::to_string(k) + "\n";
  struct {
    char const *name;
    std::string later;  // the contents once the status is taken
  } const cases[] = {
      {"grows a little", start + "one more\n"},
      {"grows to twice its size and more", start + start + start},
      {"shrinks", start.substr(0, 5000)},
      {"empties", ""},
  };
  for (auto const &c : cases) {
    scratch_dir dir;
    std::string name = dir.write("f", start);
    input_file sides[2] = {};
    sides[0].name = "f";
    sides[0].desc = open(name.c_str(), O_RDONLY);
    ASSERT_GE(sides[0].desc, 0);
    // The status is taken before the contents change, so the size handed to read_pair is out of
    // date on purpose.
    ASSERT_EQ(fstat(sides[0].desc, &sides[0].stat), 0);
    write_file(name, c.later);  // same file, new contents
    sides[1].name = "absent";
    sides[1].desc = FD_ABSENT;
    compare_options const options;
    ASSERT_EQ(read_pair(sides, false, false, &options), PAIR_TEXT) << c.name;
    prepare_lines(sides, &options);
    std::string want = c.later;
    // The expected text follows the reader's rule: a last line without a newline gains one, and an
    // empty file stays empty.
    if (!want.empty() && want.back() != '\n') want += '\n';
    EXPECT_EQ(std::string(sides[0].buffer, sides[0].byte_count), want) << c.name;
    EXPECT_GE(sides[0].buffer_size, sides[0].byte_count + 9) << c.name;
    close(sides[0].desc);
    for (input_file &s : sides) {
      release_buffer(&s);
      free(s.line_class);
      free(s.line_starts + s.line_starts_base);
    }
  }
}

TEST_F(DiffLines, lines_differ_under_every_mode) {
  // These rows compare two lines directly, without files or classes. Each text ends in a newline,
  // which marks the end of the line. Under -E, two spaces and a tab reach column 8 but a tab and a
  // space reach 9, so those differ; after ab, two spaces and a tab stop at 8 just as a tab alone
  // does.
  struct {
    char const *name;
    white_space_mode mode;
    bool fold;
    char const *a, *b;
    bool differ;
  } const cases[] = {
      {"exact same", WS_EXACT, false, "abc\n", "abc\n", false},
      {"exact other", WS_EXACT, false, "abc\n", "abd\n", true},
      {"exact prefix", WS_EXACT, false, "ab\n", "abc\n", true},
      {"exact case", WS_EXACT, false, "ABC\n", "abc\n", true},
      {"-i case", WS_EXACT, true, "ABC\n", "abc\n", false},
      {"-i other", WS_EXACT, true, "ABC\n", "abd\n", true},
      {"-w inner", WS_ALL, false, "a b\tc\n", "abc\n", false},
      {"-w around", WS_ALL, false, " abc \n", "abc\n", false},
      {"-w text", WS_ALL, false, "a b\n", "a c\n", true},
      {"-b run", WS_CHANGE, false, "a  b\n", "a b\n", false},
      {"-b run other way", WS_CHANGE, false, "a b\n", "a \t b\n", false},
      {"-b trailing", WS_CHANGE, false, "a b  \n", "a b\n", false},
      {"-b leading space counts", WS_CHANGE, false, " ab\n", "ab\n", true},
      {"-b no space", WS_CHANGE, false, "ab\n", "a b\n", true},
      {"-b -i", WS_CHANGE, true, "A  B\n", "a b\n", false},
      {"-Z trailing", WS_TRAILING, false, "ab \t\n", "ab\n", false},
      {"-Z both trailing", WS_TRAILING, false, "ab \n", "ab\t\n", false},
      {"-Z inner", WS_TRAILING, false, "a b\n", "a  b\n", true},
      {"-E tab as spaces", WS_TAB_EXPANSION, false, "abc\tx\n", "abc     x\n", false},
      {"-E mixed runs", WS_TAB_EXPANSION, false, "  \tx\n", "\t x\n", true},
      {"-E same column", WS_TAB_EXPANSION, false, "ab  \tx\n", "ab\tx\n", false},
      {"-E trailing counts", WS_TAB_EXPANSION, false, "ab\n", "ab \n", true},
      {"-E -Z trailing", WS_TAB_EXPANSION_AND_TRAILING, false, "a\tb\n", "a       b  \n", false},
      {"-E -Z text", WS_TAB_EXPANSION_AND_TRAILING, false, "a\tb\n", "a       c\n", true},
  };
  for (auto const &c : cases) {
    compare_options options;
    options.white_space = c.mode;
    options.ignore_case = c.fold;
    EXPECT_EQ(lines_differ(c.a, c.b, &options), c.differ) << c.name;
    // The answer must not depend on the order of the arguments, since a blank run may be the
    // longer one on either side.
    EXPECT_EQ(lines_differ(c.b, c.a, &options), c.differ) << c.name << " (swapped)";
  }
}

TEST_F(DiffLines, guess_lines_estimates) {
  // The estimate is the size divided by the bytes per line, plus 5. For 3200 bytes at 32 a line
  // that is 100 + 5 = 105, and for 500 bytes at 100 a line it is 5 + 5 = 10. SIZE_MAX at 32 a line
  // would give 2^59 lines, above the limit of INT64_MAX / 17, so the last row expects the limit.
  struct {
    lin lines;
    size_t bytes, size;
    lin want;
  } const cases[] = {
      {0, 0, 0, 6},         // at least one line, plus 5
      {0, 0, 3200, 105},    // 32 bytes a line
      {11, 1000, 500, 10},  // 100 bytes a line
      {0, 0, SIZE_MAX, INT64_MAX / 17 - 5 + 5},
  };
  for (auto const &c : cases) EXPECT_EQ(guess_lines(c.lines, c.bytes, c.size), c.want) << c.size;
}

}  // namespace
