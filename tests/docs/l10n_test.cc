// The programs under the German catalogue as installed: translated usage
// errors, notices and help lines; interface output byte-identical to the
// untranslated run; and missing or corrupt catalogues falling back to the
// untranslated texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/run.h"

namespace {

// The tree under test: by default copies of the programs built to read
// their catalogue from LW_L10N_ROOT; with LW_L10N_MOVED set, a tree of the
// ordinary programs installed there, away from the prefix they were built
// for, which must find the catalogue beside them.
char const *moved_tree() {
  char const *moved = getenv("LW_L10N_MOVED");
  return moved && *moved ? moved : nullptr;
}
std::string const root = moved_tree() ? moved_tree() : LW_L10N_ROOT;
std::string const bin = moved_tree() ? root + "/bin" : LW_L10N_BIN;
std::string const catalogue = root + "/share/locale/de/LC_MESSAGES/linewright.mo";

bool have_german() {
  return file_exists(catalogue) && file_exists(root + "/locales/de_DE.UTF-8/LC_CTYPE");
}

// A moved tree shows nothing when the prefix it was built for holds a
// German catalogue too.
bool configured_has_german() {
  return moved_tree() && file_exists(LW_CONFIGURED_LOCALEDIR "/de/LC_MESSAGES/linewright.mo");
}

#define REQUIRE_GERMAN()                                                     \
  if (!have_german())                                                        \
    GTEST_SKIP() << "no installed German catalogue or locale under " << root \
                 << " (msgfmt or localedef missing)";                        \
  if (configured_has_german())                                               \
  GTEST_SKIP() << "the configured " LW_CONFIGURED_LOCALEDIR                  \
                  " holds a German catalogue, so "                           \
                  "a moved tree would not need to find its own"

// Three small files whose pairs differ in every style, and a trimerge
// conflict between them.
struct fixture_files {
  scratch_dir dir;
  fixture_files() {
    dir.write("a", "one\ntwo\nthree\n");
    dir.write("b", "one\nTWO\nthree\nfour\n");
    dir.write("c", "one\n2\nthree\n");
    dir.write("noeol", "one\ntwo");
    dir.write("d1/only", "x\n");
    dir.write("d1/same", "y\n");
    dir.write("d2/same", "z\n");
    dir.write("r1/same", "y\n");
    dir.write("r2/same", "z\n");
    dir.write("e1/kind", "file\n");
    dir.write("e2/kind/inside", "file\n");
  }
};

// LANGUAGE picks the catalogue; empty means "the locale's own language".
run_result run_in(std::string const &program, std::vector<std::string> const &args,
                  std::string const &cwd, std::string const &lc_all,
                  std::string const &language = "", std::string const &input = "") {
  run_options o;
  o.args = args;
  o.stdin_data = input;
  o.cwd = cwd;
  o.argv0 = program;
  o.env = {"LC_ALL=" + lc_all, "LOCPATH=" + root + "/locales", "TZ=UTC0"};
  o.env.push_back(language.empty() ? std::string("LANGUAGE") : "LANGUAGE=" + language);
  return run_program(bin + "/" + program, o);
}

run_result run_german(std::string const &program, std::vector<std::string> const &args,
                      std::string const &cwd, std::string const &input = "") {
  return run_in(program, args, cwd, "de_DE.UTF-8", "", input);
}

// The same German locale with messages left untranslated: only the
// catalogue differs from run_german, not the time or character conventions.
run_result run_plain(std::string const &program, std::vector<std::string> const &args,
                     std::string const &cwd, std::string const &input = "") {
  run_options o;
  o.args = args;
  o.stdin_data = input;
  o.cwd = cwd;
  o.argv0 = program;
  o.env = {
      "LC_ALL", "LANGUAGE", "LANG=de_DE.UTF-8", "LC_MESSAGES=C", "LOCPATH=" + root + "/locales",
      "TZ=UTC0"};
  return run_program(bin + "/" + program, o);
}

struct translated_case {
  char const *name;
  char const *program;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

TEST(L10n, TranslatedMessages) {
  REQUIRE_GERMAN();
  fixture_files f;
  std::string const try_diff = "diff: „diff --help“ liefert weitere Informationen.\n";
  translated_case const cases[] = {
      {"missing operand", "diff", {"a"}, "", "diff: fehlender Operand nach „a“\n" + try_diff, 2},
      {"conflicting styles",
       "diff",
       {"-e", "-u", "a", "b"},
       "",
       "diff: widersprüchliche Optionen für den Ausgabestil\n" + try_diff,
       2},
      {"conflicting widths",
       "diff",
       {"--width=1", "-W", "2", "a", "b"},
       "",
       "diff: widersprüchliche Optionen für die Breite\n",
       2},
      {"bad --color value",
       "diff",
       {"--color=sometimes", "a", "b"},
       "",
       "diff: ungültiges Argument „sometimes“ für „--color“\nGültige Argumente sind:\n"
       "  - 'never'\n  - 'always'\n  - 'auto'\n" +
           try_diff,
       2},
      {"files differ", "diff", {"-q", "a", "b"}, "Dateien a und b sind verschieden\n", "", 1},
      {"files identical", "diff", {"-s", "a", "a"}, "Dateien a und a sind identisch\n", "", 0},
      {"only in",
       "diff",
       {"-rq", "d1", "d2"},
       "Nur in d1: only\nDateien d1/same und d2/same sind verschieden\n",
       "",
       1},
      {"file type names",
       "diff",
       {"-r", "e1", "e2"},
       "Datei e1/kind ist ein(e) reguläre Datei, während Datei e2/kind ein(e) Verzeichnis "
       "ist\n",
       "",
       1},
      {"bytecheck report",
       "bytecheck",
       {"a", "b"},
       "a b sind verschieden: Byte 5, Zeile 2\n",
       "",
       1},
      {"bytecheck usage",
       "bytecheck",
       {"-l", "-s", "a", "b"},
       "",
       "bytecheck: die Optionen -l und -s schließen einander aus\n"
       "bytecheck: „bytecheck --help“ liefert weitere Informationen.\n",
       2},
      {"bytecheck end of file",
       "bytecheck",
       {"a", "noeol"},
       "",
       "bytecheck: Dateiende bei noeol\n",
       1},
      {"trimerge usage",
       "trimerge",
       {"a", "b"},
       "",
       "trimerge: fehlender Operand nach „b“\n"
       "trimerge: „trimerge --help“ liefert weitere Informationen.\n",
       2},
      {"sidemerge standard input",
       "sidemerge",
       {"-o", "out", "-", "b"},
       "",
       "sidemerge: die Standardeingabe kann nicht interaktiv zusammengeführt werden\n",
       2},
      {"sidemerge directories",
       "sidemerge",
       {"-o", "out", "d1", "d2"},
       "",
       "sidemerge: beide zu vergleichenden Dateien sind Verzeichnisse\n",
       2},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.name);
    run_result r = run_german(c.program, c.args, f.dir.path());
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

// Help texts: translated lines where they belong, and no line wider than a
// terminal of 80 columns.
TEST(L10n, HelpLines) {
  REQUIRE_GERMAN();
  struct help_case {
    char const *program;
    std::vector<std::string> lines;
  } const cases[] = {
      {"diff",
       {"Aufruf: diff [OPTION]... DATEIEN", "DATEIEN Zeile für Zeile vergleichen.",
        "  -q, --brief                   nur melden, ob sich Dateien unterscheiden",
        "Fehler melden an: bugs@linewright.invalid"}},
      {"bytecheck",
       {"Aufruf: bytecheck [OPTION]... DATEI1 [DATEI2 [SKIP1 [SKIP2]]]",
        "  -b, --print-bytes          unterschiedliche Bytes ausgeben"}},
      {"trimerge",
       {"Aufruf: trimerge [OPTION]... MEINEDATEI ALTDATEI DEINEDATEI",
        "  -E, --show-overlap          wie -e, aber Konflikte einklammern"}},
      {"sidemerge",
       {"Aufruf: sidemerge [OPTION]... DATEI1 DATEI2",
        "  -o, --output=DATEI           interaktiv arbeiten, Ausgabe nach DATEI"}},
  };
  scratch_dir dir;
  for (auto const &c : cases) {
    SCOPED_TRACE(c.program);
    run_result r = run_german(c.program, {"--help"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (auto const &line : c.lines)
      EXPECT_NE(("\n" + r.out).find("\n" + line + "\n"), std::string::npos) << line;
    size_t start = 0;
    while (start < r.out.size()) {
      size_t end = r.out.find('\n', start);
      std::string line = r.out.substr(start, end - start);
      size_t columns = 0;
      for (unsigned char ch : line) columns += (ch & 0xC0) != 0x80;
      EXPECT_LE(columns, 80u) << line;
      start = end + 1;
    }
  }
}

// Output that other programs read: the same bytes with and without the
// catalogue, save the one line a format carries in the user's language.
TEST(L10n, InterfaceOutputUnchanged) {
  REQUIRE_GERMAN();
  fixture_files f;
  struct interface_case {
    char const *name;
    char const *program;
    std::vector<std::string> args;
    std::string input = "";
  } const cases[] = {
      {"normal", "diff", {"a", "b"}},
      {"ed", "diff", {"-e", "a", "b"}},
      {"forward ed", "diff", {"-f", "a", "b"}},
      {"rcs", "diff", {"-n", "a", "b"}},
      {"unified", "diff", {"-u", "a", "b"}},
      {"context", "diff", {"-c", "a", "b"}},
      {"unified with labels", "diff", {"-u", "--label", "x", "--label", "y", "a", "b"}},
      {"side by side", "diff", {"-y", "a", "b"}},
      {"coloured unified", "diff", {"--color=always", "-u", "a", "b"}},
      {"merge-assist stream", "diff", {"--sidemerge-merge-assist", "a", "b"}},
      {"recursive unified", "diff", {"-ru", "r1", "r2"}},
      {"ifdef", "diff", {"-D", "NAME", "a", "b"}},
      {"line formats", "diff", {"--old-line-format=-%L", "--new-line-format=+%L", "a", "b"}},
      {"trimerge listing", "trimerge", {"b", "a", "c"}},
      {"trimerge markers", "trimerge", {"-m", "b", "a", "c"}},
      {"trimerge show-all markers", "trimerge", {"-A", "-m", "b", "a", "c"}},
      {"trimerge ed", "trimerge", {"-e", "b", "a", "c"}},
      {"bytecheck verbose", "bytecheck", {"-l", "a", "b"}},
      {"sidemerge rows", "sidemerge", {"a", "b"}},
      {"sidemerge rows and prompts", "sidemerge", {"-o", "out", "a", "b"}, "r\nl\n"},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    if (std::string(c.program) == "trimerge" || std::string(c.program) == "sidemerge")
      args.insert(args.begin(), "--diff-program=" + bin + "/diff");
    run_result plain = run_plain(c.program, args, f.dir.path(), c.input);
    run_result german = run_german(c.program, args, f.dir.path(), c.input);
    EXPECT_FALSE(plain.out.empty());
    EXPECT_EQ(german.out, plain.out);
    EXPECT_EQ(german.status, plain.status);
  }
}

TEST(L10n, MissingNewlineLineIsTranslated) {
  REQUIRE_GERMAN();
  fixture_files f;
  for (char const *style : {"--normal", "-u", "-c"}) {
    SCOPED_TRACE(style);
    run_result plain = run_plain("diff", {style, "a", "noeol"}, f.dir.path());
    run_result german = run_german("diff", {style, "a", "noeol"}, f.dir.path());
    std::string expected = plain.out;
    std::string const english = "\\ No newline at end of file\n";
    size_t at = expected.find(english);
    ASSERT_NE(at, std::string::npos);
    expected.replace(at, english.size(), "\\ Kein Zeilenumbruch am Dateiende.\n");
    EXPECT_EQ(german.out, expected);
  }
}

// The catalogue's 32-bit word at byte AT, in the little-endian order the
// installed catalogue is written in on this machine.
uint32_t word_at(std::string const &mo, size_t at) {
  uint32_t word = 0;
  for (int i = 3; i >= 0; i--) word = word << 8 | static_cast<unsigned char>(mo[at + i]);
  return word;
}

void put_word(std::string &mo, size_t at, uint32_t word) {
  for (int i = 0; i < 4; i++) mo[at + i] = static_cast<char>(word >> (8 * i));
}

// WHOLE with every translation's offset moved past the end of the file.
std::string translations_past_end(std::string mo) {
  uint32_t count = word_at(mo, 8), table = word_at(mo, 16);
  for (uint32_t i = 0; i < count; i++)
    put_word(mo, table + 8 * i + 4, static_cast<uint32_t>(mo.size() + 64));
  return mo;
}

// WHOLE with the NUL after every translation overwritten.
std::string translations_without_nul(std::string mo) {
  uint32_t count = word_at(mo, 8), table = word_at(mo, 16);
  for (uint32_t i = 0; i < count; i++)
    mo[word_at(mo, table + 8 * i + 4) + word_at(mo, table + 8 * i)] = '#';
  return mo;
}

// A catalogue that is absent, empty, garbage, cut short, or whose strings
// run past its end is ignored: the texts are the untranslated ones, even
// where the system's own checks of the header pass.
TEST(L10n, BrokenCatalogueFallsBack) {
  REQUIRE_GERMAN();
  std::string const whole = read_file(catalogue);
  ASSERT_EQ(word_at(whole, 0), 0x950412deu);
  struct broken_case {
    char const *language;
    bool install;
    std::string contents;
    bool untranslated;
  } const cases[] = {
      {"qq", false, "", true},
      {"xx", true, "", true},
      {"zz", true, std::string(4096, '\xa5'), true},
      {"yy", true, whole.substr(0, 20), true},
      {"ww", true, whole.substr(0, whole.size() / 2), true},
      {"vv", true, translations_past_end(whole), true},
      {"uu", true, translations_without_nul(whole), true},
  };
  scratch_dir dir;
  dir.write("a", "one\n");
  dir.write("b", "two\n");
  for (auto const &c : cases) {
    SCOPED_TRACE(c.language);
    if (c.install) {
      std::string const dir_name = root + "/share/locale/" + c.language + "/LC_MESSAGES";
      make_dirs(dir_name);
      write_file(dir_name + "/linewright.mo", c.contents);
    }
    run_result usage = run_in("diff", {"a"}, dir.path(), "de_DE.UTF-8", c.language);
    run_result notice = run_in("diff", {"-q", "a", "b"}, dir.path(), "de_DE.UTF-8", c.language);
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(notice.status, 1);
    if (!c.untranslated) continue;
    EXPECT_EQ(usage.err,
              "diff: missing operand after 'a'\n"
              "diff: Try 'diff --help' for more information.\n");
    EXPECT_EQ(notice.out, "Files a and b differ\n");
  }
}

// LINEWRIGHT_LOCALEDIR names the catalogue folder outright: a folder
// without the catalogue leaves every text untranslated, even where the
// programs' own folder has one; empty, it is as if unset.
TEST(L10n, LocaleDirFromEnvironment) {
  REQUIRE_GERMAN();
  scratch_dir dir;
  dir.write("a", "one\n");
  dir.write("b", "two\n");
  make_dirs(dir / "empty");
  dir.write("copy/de/LC_MESSAGES/linewright.mo", read_file(catalogue));
  std::string const german = "Dateien a und b sind verschieden\n";
  std::string const plain = "Files a and b differ\n";
  struct locale_dir_case {
    char const *name;
    std::string setting;
    std::string out;
  } const cases[] = {
      {"unset", "LINEWRIGHT_LOCALEDIR", german},
      {"empty", "LINEWRIGHT_LOCALEDIR=", german},
      {"a folder without it", "LINEWRIGHT_LOCALEDIR=" + dir / "empty", plain},
      {"a folder that does not exist", "LINEWRIGHT_LOCALEDIR=" + dir / "nowhere", plain},
      {"a copy", "LINEWRIGHT_LOCALEDIR=" + dir / "copy", german},
  };
  for (auto const &c : cases) {
    SCOPED_TRACE(c.name);
    run_options o;
    o.args = {"-q", "a", "b"};
    o.cwd = dir.path();
    o.argv0 = "diff";
    o.env = {"LC_ALL=de_DE.UTF-8", "LANGUAGE", "LOCPATH=" + root + "/locales", c.setting};
    run_result r = run_program(bin + "/diff", o);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 1);
  }
}

}  // namespace
