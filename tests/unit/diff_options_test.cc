// The settings diff derives from its command line. Settings are run-wide
// globals written once, so every command line is parsed in a child process
// that reports the settings back as "name=value" lines.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lib/startup.h"
#include "src/diff/diff.h"
#include "src/diff/cli/options.h"
#include "src/diff/tree/pairing.h"

namespace {

// What one child run left behind, filled in by parse(). status stays -1 when the child was ended
// by a signal, so a check for status 0 also catches a crash in the option code.
struct parsed {
  int status = -1;                            // child's exit status
  std::map<std::string, std::string> values;  // settings after derivation
  std::string err;                            // what the child wrote on stderr

  // Looks up without inserting, so it works on a const or temporary result. An unreported name
  // gives "<missing>", which differs from "<null>", the text for a setting that was reported but
  // is a null pointer. The reference points into this object or to the static string, so it must
  // not outlive a temporary.
  std::string const &operator[](std::string const &name) const {
    static std::string const missing = "<missing>";
    auto it = values.find(name);
    return it == values.end() ? missing : it->second;
  }
};

// Makes a setting fit on one "name=value" line: a newline becomes the two characters \n, because
// parse() splits the report at real newlines. Null becomes "<null>" and an empty string stays
// empty, so tests can tell the two apart. Backslashes are not escaped.
std::string shown(char const *text) {
  if (!text) return "<null>";
  std::string s;
  for (char const *p = text; *p; p++) s += *p == '\n' ? std::string("\\n") : std::string(1, *p);
  return s;
}

// Runs in the child once the settings are final. Enumerations and counts go out as decimal
// numbers, which is why the tests compare them with std::to_string of the constant.
std::string dump_settings() {
  std::string out;
  auto put = [&out](std::string const &name, std::string const &value) {
    out += name + "=" + value + "\n";
  };
  put("style", std::to_string(settings.output_style));
  put("context", std::to_string(settings.context));
  put("horizon", std::to_string(settings.horizon_lines));
  put("tabsize", std::to_string(settings.tabsize));
  put("half", std::to_string(settings.sidemerge_half_width));
  put("offset", std::to_string(settings.sidemerge_column2_offset));
  put("ws", std::to_string(settings.ignore_white_space));
  put("binary", settings.files_can_be_treated_as_binary ? "1" : "0");
  put("no_output", settings.no_diff_means_no_output ? "1" : "0");
  put("time_format", shown(settings.time_format));
  put("switch", shown(settings.switch_string));
  for (int i = 0; i < 3; i++) put("line" + std::to_string(i), shown(settings.line_format[i]));
  for (int i = 0; i < 4; i++) put("group" + std::to_string(i), shown(settings.group_format[i]));
  put("label0", shown(settings.file_label[0]));
  put("label1", shown(settings.file_label[1]));
  put("starting_file", shown(settings.starting_file));
  put("function_text", shown(settings.function_regexp_list.pattern_text));
  put("ignore_text", shown(settings.ignore_regexp_list.pattern_text));
  put("ignore_several", settings.ignore_regexp_list.has_several ? "1" : "0");
  put("merge_assist", settings.sidemerge_merge_assist ? "1" : "0");
  return out;
}

// Parses "diff ARGS..." in a child, in LOCALE, and returns the settings it
// ends with; EXTRA adds "name=value" lines of its own.
parsed parse(std::vector<std::string> args, char const *locale = "C",
             std::function<std::string()> extra = {}, std::function<void()> setup = {}) {
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) abort();
  // Empty the stdio buffers before the fork. The child gets a copy of them, and a normal exit
  // there would print the pending test output a second time.
  fflush(stdout);
  fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) abort();
  if (pid == 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    // Messages the option code writes on descriptor 2 end up in parsed::err, where the tests
    // compare them or show them on failure.
    dup2(err_pipe[1], 2);
    program_startup("diff", nullptr);
    // Comes after program_startup so that the locale of the case is the one in force when the
    // settings are derived, whatever startup selected.
    setlocale(LC_ALL, locale);
    // The cases count on the parser moving operands behind the options.
    unsetenv("POSIXLY_CORRECT");
    // Runs after startup and before parsing, so a case can prepare process state, such as a signal
    // disposition, that the option code then meets. It changes only the child.
    if (setup) setup();
    // Built like the argv of main: writable strings, closed by a null pointer that argc does not
    // count. The pointers lead into args, which lives until the child ends, so settings that keep
    // pointing at argument text stay valid for the report.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>("diff"));
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(argv.size()) - 1;
    // The index of the first operand is known only after all options are read, and derive_settings
    // needs it. The report follows both steps, so it shows derived values and not the raw options.
    int first_operand = parse_options(argc, argv.data());
    derive_settings(argc, argv.data(), first_operand);
    std::string out = dump_settings();
    if (extra) out += extra();
    // One write carries the whole report; a short or failed one ends the child with status 3, so
    // that a cut-off report is not taken for missing settings.
    if (write(out_pipe[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) _exit(3);
    // Leaves without running the exit handlers and buffer flushes the child inherited from the
    // test program.
    _exit(0);
  }
  // The parent must give up its copies of the write ends. While one is open, read() would not
  // report end of file and slurp would wait forever.
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Reads until end of file or an error, then closes the descriptor, so each pipe end can be
  // passed in only once.
  auto slurp = [](int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, n);
    close(fd);
    return s;
  };
  // Read before waiting: a child blocked on a full pipe could not exit, and a parent already in
  // waitpid() would never drain it.
  std::string out = slurp(out_pipe[0]);
  parsed p;
  p.err = slurp(err_pipe[0]);
  int wstatus;
  waitpid(pid, &wstatus, 0);
  p.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  size_t start = 0;
  // Cuts at each newline and then at the first '=' only, since values contain that sign too:
  // "group0=%=" gives the name "group0" and the value "%=". Text behind the last newline is
  // dropped, and a name reported twice keeps its later value.
  for (size_t nl; (nl = out.find('\n', start)) != std::string::npos; start = nl + 1) {
    std::string line = out.substr(start, nl - start);
    size_t eq = line.find('=');
    p.values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return p;
}

// Most command lines name two operands after their options.
std::vector<std::string> with_operands(std::vector<std::string> args) {
  args.push_back("a");
  args.push_back("b");
  return args;
}

// Counts too large for 64 bits are expected to come out as this value. It lasts for the whole run,
// so a table may keep a pointer to its text.
std::string const max_lin = std::to_string(INT64_MAX);

// Explicit counts combine to the largest: "-C 7 -5" gives 7 and "-C 2 -5" gives 5. A bare -u or -c
// stands for 3, so "-u --unified=2" stays at 3, yet digits replace that default even downwards:
// "-u -1" gives 1. Digits alone choose no style and leave the context at 0, while -p chooses the
// context style unless another is given.
TEST(DiffOptions, StyleAndContext) {
  // Adjacent digit options build one number, also across words: "-1 -2" is 1 * 10 + 2 = 12.
  // Another option in between starts a new number, so "-1 -a -2" ends as 2.
  struct {
    char const *name;
    std::vector<std::string> args;
    int style;
    std::string context;
  } const cases[] = {
      {"digits before -c", {"-5", "-c"}, STYLE_CONTEXT, "5"},
      {"-C keeps its count over digits", {"-C", "7", "-5"}, STYLE_CONTEXT, "7"},
      {"digits raise -C", {"-C", "2", "-5"}, STYLE_CONTEXT, "5"},
      {"-c then -C", {"-c", "-C", "5"}, STYLE_CONTEXT, "5"},
      {"-C then -c", {"-C", "5", "-c"}, STYLE_CONTEXT, "5"},
      {"digits alone", {"-5"}, STYLE_NORMAL, "0"},
      {"digits lower -u", {"-u", "-1"}, STYLE_UNIFIED, "1"},
      {"digits in one word", {"-12", "-u"}, STYLE_UNIFIED, "12"},
      {"digits in two words", {"-1", "-2", "-u"}, STYLE_UNIFIED, "12"},
      {"digits interrupted", {"-1", "-a", "-2", "-u"}, STYLE_UNIFIED, "2"},
      {"digits saturate", {"-99999999999999999999", "-u"}, STYLE_UNIFIED, max_lin},
      {"digits at the maximum", {"-9223372036854775807", "-c"}, STYLE_CONTEXT, max_lin},
      {"count capped", {"-C", "99999999999999999999"}, STYLE_CONTEXT, max_lin},
      {"count with plus sign", {"-U", "+4"}, STYLE_UNIFIED, "4"},
      {"zero context", {"-U", "0"}, STYLE_UNIFIED, "0"},
      {"long form without count", {"--unified"}, STYLE_UNIFIED, "3"},
      {"long form with count", {"--context=9"}, STYLE_CONTEXT, "9"},
      {"long form abbreviated", {"--cont=4"}, STYLE_CONTEXT, "4"},
      {"-p alone", {"-p"}, STYLE_CONTEXT, "3"},
      {"-p with -u", {"-p", "-u"}, STYLE_UNIFIED, "3"},
      {"-p with digits", {"-p", "-5"}, STYLE_CONTEXT, "5"},
      {"same style twice", {"-u", "--unified=2"}, STYLE_UNIFIED, "3"},
      {"no options", {}, STYLE_NORMAL, "0"},
      {"-q selects no style", {"-q"}, STYLE_NORMAL, "0"},
      {"ed", {"-e"}, STYLE_ED, "0"},
      {"forward ed", {"-f"}, STYLE_FORWARD_ED, "0"},
      {"rcs", {"--rcs"}, STYLE_RCS, "0"},
      {"ifdef", {"-D", "X"}, STYLE_IFDEF, "0"},
      {"side by side", {"-y"}, STYLE_SIDE_BY_SIDE, "0"},
      {"merge assist", {"--sidemerge-merge-assist"}, STYLE_SIDE_BY_SIDE, "0"},
      {"same style given twice", {"--normal", "--normal"}, STYLE_NORMAL, "0"},
  };
  for (auto const &c : cases) {
    // A child for each case keeps the settings of one command line from leaking into the next.
    parsed p = parse(with_operands(c.args));
    // Stops the test here, with the child's messages, because after a failed parse the comparisons
    // below would only report "<missing>".
    ASSERT_EQ(p.status, 0) << c.name << ": " << p.err;
    EXPECT_EQ(p["style"], std::to_string(c.style)) << c.name;
    EXPECT_EQ(p["context"], c.context) << c.name;
  }
}

// The modes are ranked: -w beats everything, -b beats -E and -Z, and -E with -Z merges into a mode
// of its own. Pairs are listed in both orders because the result must not depend on which option
// comes first.
TEST(DiffOptions, WhiteSpace) {
  struct {
    char const *name;
    std::vector<std::string> args;
    int mode;
  } const cases[] = {
      {"none", {}, WS_EXACT},
      {"-E", {"-E"}, WS_TAB_EXPANSION},
      {"-Z", {"-Z"}, WS_TRAILING},
      {"-E -Z", {"-E", "-Z"}, WS_TAB_EXPANSION_AND_TRAILING},
      {"-Z -E", {"-Z", "-E"}, WS_TAB_EXPANSION_AND_TRAILING},
      {"-Z -b", {"-Z", "-b"}, WS_CHANGE},
      {"-b -Z", {"-b", "-Z"}, WS_CHANGE},
      {"-b -E", {"-b", "-E"}, WS_CHANGE},
      {"-w -b", {"-w", "-b"}, WS_ALL},
      {"-b -w", {"-b", "-w"}, WS_ALL},
      {"-w -E", {"-w", "-E"}, WS_ALL},
      {"-E -w", {"-E", "-w"}, WS_ALL},
      {"-w -Z", {"-w", "-Z"}, WS_ALL},
      {"-Z -w", {"-Z", "-w"}, WS_ALL},
      {"long forms",
       {"--ignore-tab-expansion", "--ignore-trailing-space"},
       WS_TAB_EXPANSION_AND_TRAILING},
  };
  for (auto const &c : cases) {
    parsed p = parse(with_operands(c.args));
    ASSERT_EQ(p.status, 0) << c.name << ": " << p.err;
    EXPECT_EQ(p["ws"], std::to_string(c.mode)) << c.name;
  }
}

// The columns are derived even without -y. Where the half width is not 0, the second column starts
// at least 3 columns behind the first one's end (64 - 61 = 3), and without -t it starts at a
// multiple of the tab size: 64 = 8 * 8, 68 = 17 * 4, 66 = 22 * 3. Where no halves fit, the half
// width is 0 and the offset equals the full width, as with "-W 7".
TEST(DiffOptions, SideBySideColumns) {
  // The upper limit for both width and tab size. Cases at this limit would show an overflow in the
  // column arithmetic.
  std::string const max = std::to_string(MAX_COLUMNS);
  struct {
    char const *name;
    std::vector<std::string> args;
    std::string half, offset;
  } const cases[] = {
      {"defaults", {}, "61", "64"},
      {"expanded tabs", {"-t"}, "63", "67"},
      {"too narrow for halves", {"-W", "7"}, "0", "7"},
      {"narrow with expanded tabs", {"-W", "7", "-t"}, "2", "5"},
      {"width 80", {"--width=80"}, "37", "40"},
      {"tab size 4", {"--tabsize=4"}, "62", "68"},
      {"tab size 3", {"--tabsize=3"}, "63", "66"},
      {"same width twice", {"-W", "80", "-W", "80"}, "37", "40"},
      {"largest width and tab size", {"-W", max, "--tabsize", max}, "0", max},
      {"largest width",
       {"-W", max, "-t"},
       std::to_string(MAX_COLUMNS / 2 - 1),
       std::to_string(MAX_COLUMNS / 2 + 2)},
  };
  for (auto const &c : cases) {
    parsed p = parse(with_operands(c.args));
    ASSERT_EQ(p.status, 0) << c.name << ": " << p.err;
    EXPECT_EQ(p["half"], c.half) << c.name;
    EXPECT_EQ(p["offset"], c.offset) << c.name;
  }
  EXPECT_EQ(parse(with_operands({}))["tabsize"], "8");
  EXPECT_EQ(parse(with_operands({"--tabsize=3"}))["tabsize"], "3");
}

TEST(DiffOptions, IfdefFormats) {
  struct {
    char const *name;
    std::vector<std::string> args;
    // Indexed as unchanged, old, new, changed. Groups not given are filled from the others: a
    // changed format alone also serves old and new, while old "O" and new "N" join to "ON" for
    // changed. With neither, the defaults are "%=", "%<", "%>" and "%<%>".
    std::string group[4];
    // Indexed as unchanged, old, new. Expected texts here and in the groups are in the form
    // shown() produces, so "\\n" stands for a real newline in the setting.
    std::string line[3];
    // "1" when equal files would print nothing: the unchanged group is empty, or it is the default
    // "%=" and the unchanged line format is empty. With "%=x" the group still prints its x, so the
    // answer is "0" despite the empty line format.
    std::string no_output;
  } const cases[] = {
      {"-D",
       {"-D", "X"},
       {"%=", "#ifndef X\\n%<#endif /* ! X */\\n", "#ifdef X\\n%>#endif /* X */\\n",
        "#ifndef X\\n%<#else /* X */\\n%>#endif /* X */\\n"},
       {"%l\\n", "%l\\n", "%l\\n"},
       "0"},
      {"-D given twice alike",
       {"--ifdef=HAVE_IT", "-D", "HAVE_IT"},
       {"%=", "#ifndef HAVE_IT\\n%<#endif /* ! HAVE_IT */\\n",
        "#ifdef HAVE_IT\\n%>#endif /* HAVE_IT */\\n",
        "#ifndef HAVE_IT\\n%<#else /* HAVE_IT */\\n%>#endif /* HAVE_IT */\\n"},
       {"%l\\n", "%l\\n", "%l\\n"},
       "0"},
      {"changed group only",
       {"--changed-group-format=C"},
       {"%=", "C", "C", "C"},
       {"%l\\n", "%l\\n", "%l\\n"},
       "0"},
      {"old and new groups",
       {"--old-group-format=O", "--new-group-format=N"},
       {"%=", "O", "N", "ON"},
       {"%l\\n", "%l\\n", "%l\\n"},
       "0"},
      {"defaults from one line format",
       {"--old-line-format=-%l"},
       {"%=", "%<", "%>", "%<%>"},
       {"%l\\n", "-%l", "%l\\n"},
       "0"},
      {"all line formats", {"--line-format=L"}, {"%=", "%<", "%>", "%<%>"}, {"L", "L", "L"}, "0"},
      {"empty unchanged group",
       {"--unchanged-group-format="},
       {"", "%<", "%>", "%<%>"},
       {"%l\\n", "%l\\n", "%l\\n"},
       "1"},
      {"empty unchanged line",
       {"--unchanged-line-format="},
       {"%=", "%<", "%>", "%<%>"},
       {"", "%l\\n", "%l\\n"},
       "1"},
      {"unchanged group other than %=",
       {"--unchanged-group-format=%=x", "--unchanged-line-format="},
       {"%=x", "%<", "%>", "%<%>"},
       {"", "%l\\n", "%l\\n"},
       "0"},
  };
  for (auto const &c : cases) {
    parsed p = parse(with_operands(c.args));
    ASSERT_EQ(p.status, 0) << c.name << ": " << p.err;
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(p["group" + std::to_string(i)], c.group[i]) << c.name << " group " << i;
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(p["line" + std::to_string(i)], c.line[i]) << c.name << " line " << i;
    EXPECT_EQ(p["no_output"], c.no_output) << c.name;
  }
}

// Side by side prints common lines as well, so equal files do give output there unless
// --suppress-common-lines is set. The last check holds that group formats stay null outside the
// ifdef style.
TEST(DiffOptions, NoDiffMeansNoOutputOutsideIfdef) {
  EXPECT_EQ(parse(with_operands({}))["no_output"], "1");
  EXPECT_EQ(parse(with_operands({"-u"}))["no_output"], "1");
  EXPECT_EQ(parse(with_operands({"-y"}))["no_output"], "0");
  EXPECT_EQ(parse(with_operands({"-y", "--suppress-common-lines"}))["no_output"], "1");
  EXPECT_EQ(parse(with_operands({}))["group0"], "<null>");
}

// Comparing raw bytes is enough only when the output is brief and no option lets differing bytes
// count as equal. An empty -I pattern is still a pattern and rules it out, but "\\(" does not
// compile and is dropped, so that case behaves like plain -q.
TEST(DiffOptions, FilesCanBeTreatedAsBinary) {
  struct {
    char const *name;
    std::vector<std::string> args;
    char const *binary;
  } const cases[] = {
      {"brief", {"-q"}, "1"},
      {"not brief", {}, "0"},
      {"brief, exact text", {"-q", "-a", "-d", "-t"}, "1"},
      {"brief, -b", {"-q", "-b"}, "0"},
      {"brief, -E", {"-q", "-E"}, "0"},
      {"brief, -Z", {"-q", "-Z"}, "0"},
      {"brief, -w", {"-q", "-w"}, "0"},
      {"brief, -B", {"-q", "-B"}, "0"},
      {"brief, -i", {"-q", "-i"}, "0"},
      {"brief, -I", {"-q", "-I", "x"}, "0"},
      {"brief, empty -I", {"-q", "-I", ""}, "0"},
      {"brief, dropped -I", {"-q", "-I", "\\("}, "1"},
      {"brief, --strip-trailing-cr", {"-q", "--strip-trailing-cr"}, "0"},
      {"brief, -p", {"-q", "-p"}, "1"},
  };
  for (auto const &c : cases) {
    parsed p = parse(with_operands(c.args));
    ASSERT_EQ(p.status, 0) << c.name << ": " << p.err;
    EXPECT_EQ(p["binary"], c.binary) << c.name;
  }
}

// The string repeats the options in their given order, each word with a space before it, and
// leaves out operands wherever they stand. After "--" the word "-a" is an operand, so only " -q
// --" remains.
TEST(DiffOptions, SwitchString) {
  struct {
    char const *name;
    std::vector<std::string> args;
    char const *want;
  } const cases[] = {
      {"no options", {"a", "b"}, ""},
      {"one option", {"-u", "a", "b"}, " -u"},
      {"options after operands", {"a", "-r", "b", "-N"}, " -r -N"},
      {"separate argument", {"-U", "5", "a", "b"}, " -U 5"},
      {"attached argument", {"--unified=5", "a", "b"}, " '--unified=5'"},
      {"quoted argument", {"--label", "x y", "-I", "^#", "a", "b"}, " --label 'x y' -I '^#'"},
      {"apostrophe", {"-S", "it's", "a", "b"}, " -S 'it'\\''s'"},
      {"empty argument", {"-L", "", "a", "b"}, " -L ''"},
      {"end of options", {"-q", "--", "-a", "b"}, " -q --"},
  };
  for (auto const &c : cases) {
    // Passes the arguments as they are, without with_operands(), because the place of the operands
    // is part of these cases.
    parsed p = parse(c.args);
    ASSERT_EQ(p.status, 0) << c.name << ": " << p.err;
    EXPECT_EQ(p["switch"], c.want) << c.name;
  }
}

TEST(DiffOptions, OptionListQuotesEachWord) {
  // A count of 0 goes with a null array and still yields an empty string that the caller has to
  // free.
  char *none = option_list(nullptr, 0);
  EXPECT_STREQ(none, "");
  // Words with a blank, an apostrophe or a leading '~' are quoted, and so is the empty word, which
  // would otherwise vanish from the list. An apostrophe closes the quotes, is escaped, and opens
  // them again: it's becomes 'it'\''s'.
  char const *words[] = {"-u", "a b", "", "it's", "~x", "plain.txt"};
  char *list = option_list(const_cast<char **>(words), 6);
  EXPECT_STREQ(list, " -u 'a b' '' 'it'\\''s' '~x' plain.txt");
  free(none);
  free(list);
}

// The result is the largest of all given counts and the context, in whatever order they come: 1 is
// raised to the 3 of -u, and 5 stands against a later 2.
TEST(DiffOptions, HorizonLines) {
  struct {
    char const *name;
    std::vector<std::string> args;
    char const *horizon;
  } const cases[] = {
      {"none", {}, "0"},
      {"raised to context", {"-u", "--horizon-lines=1"}, "3"},
      {"above context", {"--horizon-lines=10", "-u"}, "10"},
      {"largest kept", {"--horizon-lines=5", "--horizon-lines=2"}, "5"},
      {"capped", {"--horizon-lines=99999999999999999999"}, max_lin.c_str()},
      {"raised to a large context", {"-C", "1000", "--horizon-lines=7"}, "1000"},
  };
  for (auto const &c : cases) {
    parsed p = parse(with_operands(c.args));
    ASSERT_EQ(p.status, 0) << c.name << ": " << p.err;
    EXPECT_EQ(p["horizon"], c.horizon) << c.name;
  }
}

// The traditional format needs both the context style and a locale named C or POSIX. -p qualifies
// because it selects the context style; C.UTF-8 does not count as C here.
TEST(DiffOptions, TimeFormat) {
  char const *const c_format = "%a %b %e %T %Y";
  char const *const iso_format = "%Y-%m-%d %H:%M:%S.%N %z";
  struct {
    char const *name;
    char const *locale;
    std::vector<std::string> args;
    char const *want;
  } const cases[] = {
      {"context in C", "C", {"-c"}, c_format},
      {"context in POSIX", "POSIX", {"-c"}, c_format},
      {"-p in C", "C", {"-p"}, c_format},
      {"context in C.UTF-8", "C.UTF-8", {"-c"}, iso_format},
      {"unified in C", "C", {"-u"}, iso_format},
      {"normal in C", "C", {}, iso_format},
  };
  for (auto const &c : cases) {
    parsed p = parse(with_operands(c.args), c.locale);
    ASSERT_EQ(p.status, 0) << c.name << ": " << p.err;
    EXPECT_EQ(p["time_format"], c.want) << c.name;
  }
}

// Whether the compiled -I pattern matches each probe, as "1" or "0".
std::function<std::string()> ignore_matches(std::vector<std::string> probes) {
  // Holds its own copy of the probes, since it is called later, inside the child. The search has
  // to happen there because the compiled pattern exists only in that process and the pipe carries
  // just text.
  return [probes]() {
    std::string out = "matches=";
    // Without a pattern there is nothing compiled to search with. The capacity and fastmap lines
    // are then left out as well, so the caller must check for "<null>" before it looks at them.
    if (!settings.ignore_regexp_list.pattern_text) return out + "\n";
    for (auto const &s : probes) {
      // re_search returns the start of the match, or a negative number for no match or an error.
      // An empty match at 0 is therefore a hit, which is how an empty pattern matches each probe,
      // even the empty one.
      regoff_t at = re_search(&settings.ignore_regexp, s.data(), s.size(), 0, s.size(), nullptr);
      out += at >= 0 ? "1" : "0";
    }
    size_t cap = settings.ignore_regexp_list.pattern_capacity;
    // A power of two has a single bit set, so cap & (cap - 1) is 0: 512 & 511 is 0, but 308 & 307
    // is 304. The capacity must also exceed the length, which leaves room for a terminating null.
    bool power_of_two = cap >= 2 && (cap & (cap - 1)) == 0;
    out += std::string("\ncapacity_ok=") +
           (power_of_two && cap > settings.ignore_regexp_list.pattern_length ? "1" : "0") +
           "\nfastmap=" + (settings.ignore_regexp.fastmap ? "1" : "0") + "\n";
    return out;
  };
}

TEST(DiffOptions, IgnorePatterns) {
  // Each digit of an expected match string belongs to the probe at the same place: "^al\\|gam"
  // finds alpha and gamma, hence "10010".
  std::vector<std::string> const probes = {"alpha", "beta", "[x", "gamma", ""};
  struct {
    char const *name;
    std::vector<std::string> args;
    // A null text means the joined pattern is not compared. several counts -I options that were
    // kept, not alternatives: the single pattern with a newline matches both beta and gamma but
    // still reports "0".
    char const *text, *several, *matches;
  } const cases[] = {
      {"one", {"-I", "^al"}, "^al", "0", "10000"},
      {"two", {"-I", "^al", "--ignore-matching-lines=ta$"}, "^al\\|ta$", "1", "11000"},
      {"bad one dropped between good ones",
       {"-I", "^al", "-I", "[", "-I", "gam"},
       "^al\\|gam",
       "1",
       "10010"},
      {"only a bad one", {"-I", "\\("}, "<null>", "0", "00000"},
      {"empty first pattern still joins", {"-I", "", "-I", "zzz"}, "\\|zzz", "1", "11111"},
      {"newline separates alternatives", {"-I", "beta\ngamma"}, "beta\\ngamma", "0", "01010"},
      {"plus and interval operators", {"-I", "^a\\+l\\{1\\}p"}, "^a\\+l\\{1\\}p", "0", "10000"},
      {"long patterns grow the text",
       {"-I", std::string(100, 'q'), "-I", std::string(200, 'r'), "-I", "beta"},
       nullptr,
       "1",
       "01000"},
  };
  for (auto const &c : cases) {
    parsed p = parse(with_operands(c.args), "C", ignore_matches(probes));
    ASSERT_EQ(p.status, 0) << c.name << ": " << p.err;
    // Skipped for the long patterns. Their joined text has 100 + 2 + 200 + 2 + 4 = 308 characters,
    // and that case is about growth: the capacity check then demands at least 512.
    if (c.text) {
      EXPECT_EQ(p["ignore_text"], c.text) << c.name;
    }
    EXPECT_EQ(p["ignore_several"], c.several) << c.name;
    if (p["ignore_text"] != "<null>") {
      EXPECT_EQ(p["matches"], c.matches) << c.name;
      EXPECT_EQ(p["capacity_ok"], "1") << c.name;
      EXPECT_EQ(p["fastmap"], "1") << c.name;
    }
  }
}

// Compiles the same bad patterns here to learn the library's wording, so the expected messages do
// not depend on the text a given C library uses. Status 0 shows that a bad pattern does not end
// the run.
TEST(DiffOptions, BadPatternIsReportedAndDropped) {
  // re_compile_pattern reads this global, so it has to be set before the first call. The bits
  // decide whether "\\(" and "a\\{" are errors at all.
  re_syntax_options = RE_BK_PLUS_QM | RE_CHAR_CLASSES | RE_HAT_LISTS_NOT_NEWLINE | RE_INTERVALS |
                      RE_NEWLINE_ALT | RE_NO_POSIX_BACKTRACKING;
  re_pattern_buffer probe = {};
  char const *complaint = re_compile_pattern("\\(", 2, &probe);
  ASSERT_NE(complaint, nullptr);
  parsed p = parse(with_operands({"-I", "\\(", "-F", "a\\{"}));
  ASSERT_EQ(p.status, 0);
  re_pattern_buffer probe2 = {};
  char const *complaint2 = re_compile_pattern("a\\{", 3, &probe2);
  ASSERT_NE(complaint2, nullptr);
  // An exact comparison: one line per bad pattern, in command-line order, and nothing else on
  // stderr.
  EXPECT_EQ(p.err, std::string("diff: \\(: ") + complaint + "\ndiff: a\\{: " + complaint2 + "\n");
  EXPECT_EQ(p["function_text"], "<null>");
}

// -p adds its own pattern to the list, joined with "\\|" behind an earlier -F. Unlike -p, a
// function pattern given alone does not switch to the context style.
TEST(DiffOptions, FunctionPatterns) {
  EXPECT_EQ(parse(with_operands({"-p"}))["function_text"], "^[[:alpha:]$_]");
  EXPECT_EQ(parse(with_operands({"-F", "^def", "-p"}))["function_text"], "^def\\|^[[:alpha:]$_]");
  EXPECT_EQ(parse(with_operands({"--show-function-line=^fn"}))["style"],
            std::to_string(STYLE_NORMAL));
}

// Labels fill the two places in the order given. Naming the same starting file twice is accepted.
TEST(DiffOptions, LabelsAndStartingFile) {
  parsed p = parse(with_operands({"-L", "one", "--label=two", "-S", "m", "--starting-file=m"}));
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p["label0"], "one");
  EXPECT_EQ(p["label1"], "two");
  EXPECT_EQ(p["starting_file"], "m");
  parsed none = parse(with_operands({}));
  EXPECT_EQ(none["label0"], "<null>");
  EXPECT_EQ(none["starting_file"], "<null>");
}

TEST(DiffOptions, ExcludeOptionsFollowFileNameCase) {
  // Captures nothing and is called in the child after parsing, so it sees the settings of that
  // command line.
  auto flags = []() { return "flags=" + std::to_string(exclude_options()) + "\n"; };
  EXPECT_EQ(parse(with_operands({}), "C", flags)["flags"], std::to_string(PAT_WILDCARDS));
  EXPECT_EQ(parse(with_operands({"--ignore-file-name-case"}), "C", flags)["flags"],
            std::to_string(PAT_WILDCARDS | FNM_CASEFOLD));
  EXPECT_EQ(parse(with_operands({"--ignore-file-name-case", "--no-ignore-file-name-case"}), "C",
                  flags)["flags"],
            std::to_string(PAT_WILDCARDS));
}

// A pattern keeps the case rule that was in force when its option was read; a later
// --ignore-file-name-case does not reach back to it.
TEST(DiffOptions, ExclusionTakesTheCaseRuleInForceWhenRead) {
  // The lower-case name fits "A*" only when case is ignored. The "a*" case shows that the
  // exclusion list itself works without that rule.
  auto probe = []() {
    return std::string("excludes_lower=") +
           (excluded_file_name(settings.excluded, "abc") ? "1" : "0") + "\n";
  };
  struct {
    char const *name;
    std::vector<std::string> args;
    char const *want;
  } const cases[] = {
      {"case rule before the pattern", {"--ignore-file-name-case", "-x", "A*"}, "1"},
      {"case rule after the pattern", {"-x", "A*", "--ignore-file-name-case"}, "0"},
      {"case rule switched off again",
       {"--ignore-file-name-case", "--no-ignore-file-name-case", "--exclude=A*"},
       "0"},
      {"exact case", {"-x", "a*"}, "1"},
  };
  for (auto const &c : cases) {
    parsed p = parse(with_operands(c.args), "C", probe);
    ASSERT_EQ(p.status, 0) << c.name << ": " << p.err;
    EXPECT_EQ(p["excludes_lower"], c.want) << c.name;
  }
}

// Ignoring SIGCHLD makes the system discard the status of ended children, so a later wait for one
// fails. With -l the default has to be restored; without it the inherited disposition is left
// alone.
TEST(DiffOptions, PaginateResetsChildSignal) {
  auto disposition = []() {
    // A null new action makes sigaction() only report the current disposition.
    struct sigaction sa;
    sigaction(SIGCHLD, nullptr, &sa);
    return std::string("sigchld_default=") + (sa.sa_handler == SIG_DFL ? "1" : "0") + "\n";
  };
  // Start with the signal ignored, as a parent may leave it.
  auto ignore = []() { signal(SIGCHLD, SIG_IGN); };
  // The signal is ignored through setup, inside the child. Ignoring it in the test process would
  // make parse()'s own waitpid() lose the exit status.
  parsed with_l = parse(with_operands({"-l"}), "C", disposition, ignore);
  parsed without_l = parse(with_operands({}), "C", disposition, ignore);
  EXPECT_EQ(with_l["sigchld_default"], "1");
  EXPECT_EQ(without_l["sigchld_default"], "0");
}

// The stamp must lie between two clock readings taken around the call. Equal values pass, since
// the clock may not have advanced between readings.
TEST(DiffOptions, SetMtimeToNow) {
  struct stat st = {};
  timespec before, after;
  clock_gettime(CLOCK_REALTIME, &before);
  set_mtime_to_now(&st);
  clock_gettime(CLOCK_REALTIME, &after);
  // Folds seconds and nanoseconds into one number so that a single comparison orders two times: 2
  // s and 5 ns become 2000000005. The LL constant keeps the product in 64 bits.
  auto ns = [](timespec const &t) { return t.tv_sec * 1000000000LL + t.tv_nsec; };
  EXPECT_LE(ns(before), ns(st.st_mtim));
  EXPECT_LE(ns(st.st_mtim), ns(after));
}

}  // namespace
