// sidemerge -o OUT run against this project's diff with the replies on
// standard input: the output file, the screen, the messages and the status
// for every reply and edit form, scripted and real editors, and random
// l/r merges checked against the hunks of diff's normal output.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "tests/e2e/sidemerge_rows.h"
#include "tests/support/files.h"
#include "tests/support/gen_pairs.h"
#include "tests/support/lines.h"
#include "tests/support/run.h"

namespace {

std::string const help_text =
    "ed:\tEdit then use both versions, each decorated with a header.\n"
    "eb:\tEdit then use both versions.\n"
    "el or e1:\tEdit then use the left version.\n"
    "er or e2:\tEdit then use the right version.\n"
    "e:\tDiscard both versions then edit a new one.\n"
    "l or 1:\tUse the left version.\n"
    "r or 2:\tUse the right version.\n"
    "s:\tSilently include common lines.\n"
    "v:\tVerbosely include common lines.\n"
    "q:\tQuit.\n"
    "?:\tList these commands.\n";

std::vector<std::string> list_dir(std::string const &path) {
  std::vector<std::string> names;
  if (DIR *d = opendir(path.c_str())) {
    while (dirent *e = readdir(d))
      if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// L and R differ by a change (line 2), an insertion on the right (after
// line 4) and a deletion on the left (line 6).
std::string const left_text = "one\ntwo\nthree\nfour\nfive\nsix\n";
std::string const right_text = "one\nTWO\nthree\nfour\nnew\nfive\n";

// The screen before each of the three prompts and after the last one.
std::string const rows_hunk1 = side_row("one", ' ', "one") + side_row("two", '|', "TWO");
std::string const rows_hunk2 =
    side_row("three", ' ', "three") + side_row("four", ' ', "four") + side_row("", '>', "new");
std::string const rows_hunk3 = side_row("five", ' ', "five") + side_row("six", '<', "");

std::string unfinished(int hunks_done) {
  return "sidemerge: merge not finished: OUT holds the first " + std::to_string(hunks_done) +
         " of 3 hunks\n";
}

std::string screen(int p1, int p2, int p3) {
  return rows_hunk1 + std::string(p1, '%') + rows_hunk2 + std::string(p2, '%') + rows_hunk3 +
         std::string(p3, '%');
}

struct merge_case {
  char const *name;
  std::string replies;
  std::string want_output;
  std::string want_screen;
  std::string want_err;
  int want_status;
  std::vector<std::string> env = {};
  std::vector<std::string> extra_args = {};
};

class SidemergeMerge : public testing::Test {
 protected:
  void SetUp() override {
    dir.write("L", left_text);
    dir.write("R", right_text);
    make_dirs(dir / "tmp");
    // Editors: one that rewrites its file in place (sed makes a new file and
    // renames it over the old one), one that writes three lines of its own,
    // one that logs the name it was given, one that fails.
    editor("prefix", "sed -i 's/^/>/' \"$1\"\n");
    editor("three", "printf 'x\\ny\\nz\\n' > \"$1\"\n");
    editor("logname",
           "stat -c '%n %a' \"$1\" >> \"$(dirname \"$0\")/names\"\nsed -i 's/^/#/' \"$1\"\n");
    editor("fail3", "exit 3\n");
    editor("three lines", "printf 'x\\ny\\nz\\n' > \"$1\"\n");
    // Saves the way many editors do: a new file with the user's umask,
    // renamed over the old one.
    editor("renamer",
           "stat -c '%a' \"$1\" >> \"$(dirname \"$0\")/modes\"\n"
           "umask 022; sed 's/^/#/' \"$1\" > \"$1.new\" && mv \"$1.new\" \"$1\"\n");
  }

  void editor(std::string const &name, std::string const &body) {
    std::string path = dir.write(name, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
  }

  run_result run(std::vector<std::string> args, std::string const &replies,
                 std::vector<std::string> env = {}) {
    run_options o;
    o.args = args;
    o.argv0 = "sidemerge";
    o.cwd = dir.path();
    o.stdin_data = replies;
    // The case's own settings come last and win.
    o.env = {"TMPDIR=" + dir / "tmp"};
    o.env.insert(o.env.end(), env.begin(), env.end());
    return run_program("sidemerge", o);
  }

  void run_table(std::vector<merge_case> const &cases) {
    for (auto const &c : cases) {
      std::vector<std::string> args = c.extra_args;
      for (char const *a : {"-o", "OUT", "L", "R"}) args.push_back(a);
      std::vector<std::string> env = {"EDITOR=" + dir / "prefix"};
      env.insert(env.end(), c.env.begin(), c.env.end());
      run_result r = run(args, c.replies, env);
      EXPECT_EQ(r.status, c.want_status) << c.name;
      EXPECT_EQ(read_file(dir / "OUT"), c.want_output) << c.name;
      EXPECT_EQ(r.out, c.want_screen) << c.name;
      EXPECT_EQ(r.err, c.want_err) << c.name;
      EXPECT_EQ(list_dir(dir / "tmp"), std::vector<std::string>{})
          << c.name << ": temporary file left";
    }
  }

  scratch_dir dir;
};

TEST_F(SidemergeMerge, Replies) {
  std::string const h = help_text;
  run_table({
      {"all_left", "l\nl\nl\n", left_text, screen(1, 1, 1), "", 1},
      {"all_right", "r\nr\nr\n", right_text, screen(1, 1, 1), "", 1},
      {"digits_with_blanks", " 1 \n\t2\t\n  l\n", "one\ntwo\nthree\nfour\nnew\nfive\nsix\n",
       screen(1, 1, 1), "", 1},
      {"insert_only_left", "r\nl\nr\n", "one\nTWO\nthree\nfour\nfive\n", screen(1, 1, 1), "", 1},
      {"delete_only_left", "l\nr\nl\n", "one\ntwo\nthree\nfour\nnew\nfive\nsix\n", screen(1, 1, 1),
       "", 1},
      {"lx_then_l", "lx\nl\nl\nl\n", left_text, screen(2, 1, 1), h, 1},
      {"empty_reply", "\nr\nr\nr\n", right_text, screen(2, 1, 1), h, 1},
      {"unknown_letter", "z\nr\nr\nr\n", right_text, screen(2, 1, 1), h, 1},
      // Ending early says so, and how far the output got.
      {"quit", "l\nq\n", "one\ntwo\nthree\nfour\n", rows_hunk1 + "%" + rows_hunk2 + "%",
       unfinished(1), 2},
      {"end_of_input", "l\n", "one\ntwo\nthree\nfour\n", rows_hunk1 + "%" + rows_hunk2 + "%",
       unfinished(1), 2},
      {"quit_at_first", "q\n", "one\n", rows_hunk1 + "%", unfinished(0), 2},
      {"quit_at_last", "r\nr\n q \n", "one\nTWO\nthree\nfour\nnew\nfive\n", screen(1, 1, 1),
       unfinished(2), 2},
      // The last reply lacks its newline.
      {"last_reply_without_newline", "l\nl\nr", "one\ntwo\nthree\nfour\nfive\n",
       screen(1, 1, 1), "", 1},
      {"question_mark", "?\nl\nl\nl\n", left_text, screen(2, 1, 1), h, 1},
      // s hides the next unchanged runs, v shows them again.
      {"s_then_v", "s\nl\nv\nl\nl\n", left_text,
       rows_hunk1 + "%%" + side_row("", '>', "new") + "%%" + rows_hunk3 + "%", "", 1},
      // Quitting counts the hunks of a stream whose runs came without rows.
      {"dash_s_quit",
       "q\n",
       "one\n",
       side_row("two", '|', "TWO") + "%",
       unfinished(0),
       2,
       {},
       {"-s"}},
      {"dash_s_then_v",
       "l\nv\nl\nl\n",
       left_text,
       side_row("two", '|', "TWO") + "%" + side_row("", '>', "new") + "%%" + rows_hunk3 + "%",
       "",
       1,
       {},
       {"-s"}},
  });
}

// Identical files: one unchanged run, shown unless -s, copied whole; no
// prompt, and the status says the inputs are the same.
TEST_F(SidemergeMerge, IdenticalFiles) {
  dir.write("L2", left_text);
  std::string rows;
  for (char const *line : {"one", "two", "three", "four", "five", "six"})
    rows += side_row(line, ' ', line);
  struct row {
    char const *name;
    std::vector<std::string> args;
    std::string want_screen;
  } const cases[] = {
      {"shown", {"-o", "OUT", "L", "L2"}, rows},
      {"hidden", {"-s", "-o", "OUT", "L", "L2"}, ""},
      {"same_name_twice", {"-o", "OUT", "L", "L"}, rows},
  };
  for (auto const &c : cases) {
    run_result r = run(c.args, "");
    EXPECT_EQ(r.status, 0) << c.name << r.err;
    EXPECT_EQ(r.out, c.want_screen) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(read_file(dir / "OUT"), left_text) << c.name;
  }
}

// Every edit form, through an editor that prefixes each line of its file
// with '>'; the headers of ed number each side's lines from 1.
TEST_F(SidemergeMerge, EditForms) {
  std::string const h = help_text;
  run_table({
      {"ed_eb_el", "ed\neb\nel\n",
       "one\n>--- L 2\n>two\n>+++ R 2\n>TWO\nthree\nfour\n>new\nfive\n>six\n", screen(1, 1, 1), "",
       1},
      {"ed_on_insert_and_delete", "l\ne d\ned\n",
       "one\ntwo\nthree\nfour\n>+++ R 5\n>new\nfive\n>--- L 6\n>six\n", screen(1, 1, 1), "", 1},
      {"e1_e2_er", "e1\ne2\ner\n", "one\n>two\nthree\nfour\n>new\nfive\n", screen(1, 1, 1), "", 1},
      {"el_on_insert_er_on_delete", "r\nel\ner\n", "one\nTWO\nthree\nfour\nfive\n", screen(1, 1, 1),
       "", 1},
      {"plain_e_discards_both", "e\nl\nl\n", "one\nthree\nfour\nfive\nsix\n", screen(1, 1, 1), "",
       1},
      {"blanks_around_edit", " e \t b \nr\nr\n", "one\n>two\n>TWO\nthree\nfour\nnew\nfive\n",
       screen(1, 1, 1), "", 1},
      {"bad_edit_letter", "ex\nel\nr\nr\n", "one\n>two\nthree\nfour\nnew\nfive\n", screen(2, 1, 1),
       h, 1},
      {"junk_after_edit_letter", "ed x\nr\nr\nr\n", right_text, screen(2, 1, 1), h, 1},
      // EDITOR with arguments (it names no program as it stands): run by
      // the shell with the file as one argument of its own.
      {"command_with_arguments",
       "r\ner\nr\n",
       "one\nTWO\nthree\nfour\nxnew\nfive\n",
       screen(1, 1, 1),
       "",
       1,
       {"EDITOR=sed -i s/^/x/"}},
      // A program whose name holds a blank is run as it stands.
      {"program_name_with_blank",
       "r\ner\nr\n",
       "one\nTWO\nthree\nfour\nx\ny\nz\nfive\n",
       screen(1, 1, 1),
       "",
       1,
       {"EDITOR=" + dir / "three lines"}},
      // Without EDITOR, VISUAL names the editor.
      {"visual_without_editor",
       "r\ner\nr\n",
       "one\nTWO\nthree\nfour\nx\ny\nz\nfive\n",
       screen(1, 1, 1),
       "",
       1,
       {"EDITOR", "VISUAL=" + dir / "three"}},
      {"editor_before_visual",
       "r\ner\nr\n",
       "one\nTWO\nthree\nfour\n>new\nfive\n",
       screen(1, 1, 1),
       "",
       1,
       {"VISUAL=" + dir / "three"}},
      // An editor that writes three lines of its own: they replace the hunk.
      {"three_lines",
       "e\nr\nr\n",
       "one\nx\ny\nz\nthree\nfour\nnew\nfive\n",
       screen(1, 1, 1),
       "",
       1,
       {"EDITOR=" + dir / "three"}},
  });
}

// Editor failures end the run with status 2 and the subsidiary-program
// message; the output keeps the hunks already merged, and no temporary
// file stays behind.
TEST_F(SidemergeMerge, EditorFailures) {
  std::string const kept = "one\nTWO\nthree\nfour\n";
  std::string const upto2 = rows_hunk1 + "%" + rows_hunk2 + "%";
  run_table({
      {"exit_status",
       "r\ne\n",
       kept,
       upto2,
       "sidemerge: subsidiary program '" + dir / "fail3" + "' failed (exit status 3)\n",
       2,
       {"EDITOR=" + dir / "fail3"}},
      {"not_found",
       "r\ned\n",
       kept,
       upto2,
       "sidemerge: subsidiary program 'no-such-editor-here' not found\n",
       2,
       {"EDITOR=no-such-editor-here"}},
      // A command with arguments is run by the shell, with its status.
      {"command_failing",
       "r\ne\n",
       kept,
       upto2,
       "sidemerge: subsidiary program 'sh -c \"exit 4\"' failed (exit status 4)\n",
       2,
       {"EDITOR=sh -c \"exit 4\""}},
      {"set_but_empty",
       "r\ne\n",
       kept,
       upto2,
       "sidemerge: subsidiary program '' not found\n",
       2,
       {"EDITOR="}},
      {"not_runnable",
       "r\ne\n",
       kept,
       upto2,
       "sidemerge: subsidiary program '" + dir / "L" + "' could not be invoked\n",
       2,
       {"EDITOR=" + dir / "L"}},
  });
}

// Room for the output is set aside in advance for as much as the longer
// input holds; however the run ends, what the output did not use is given
// back, so it takes no more of the disk than its own bytes.
TEST_F(SidemergeMerge, OutputKeepsNoRoomPastItsEnd) {
  // A hunk of 4,000 lines on the right against one line on the left:
  // about 220 KiB set aside for an output of a few bytes.
  std::string right = "keep\n", rows = side_row("keep", ' ', "keep");
  for (int i = 0; i < 4000; i++) {
    std::string line = "right line " + std::to_string(i) + std::string(40, 'x');
    right += line + "\n";
    rows += i == 0 ? side_row("old", '|', line) : side_row("", '>', line);
  }
  dir.write("L1", "keep\nold\n");
  dir.write("R1", right);
  struct row {
    char const *name;
    std::string replies;
    std::string want_output;
    std::string want_err;
    int want_status;
  } const cases[] = {
      {"done", "l\n", "keep\nold\n", "", 1},
      {"done_right", "r\n", right, "", 1},
      {"quit", "q\n", "keep\n", "sidemerge: merge not finished: OUT holds the first 0 of 1 hunk\n",
       2},
      {"editor_failed", "e\n", "keep\n",
       "sidemerge: subsidiary program '" + dir / "fail3" + "' failed (exit status 3)\n", 2},
  };
  for (auto const &c : cases) {
    run_result r = run({"-o", "OUT", "L1", "R1"}, c.replies, {"EDITOR=" + dir / "fail3"});
    EXPECT_EQ(r.status, c.want_status) << c.name;
    EXPECT_TRUE(r.out == rows + "%") << c.name;
    EXPECT_EQ(r.err, c.want_err) << c.name;
    EXPECT_TRUE(read_file(dir / "OUT") == c.want_output) << c.name;
    struct stat st;
    ASSERT_EQ(stat((dir / "OUT").c_str(), &st), 0) << c.name;
    // One block of slack past the rounded-up size: what the file system
    // keeps for a file of this size, far below the room set aside.
    off_t const block = st.st_blksize;
    off_t const used = static_cast<off_t>(st.st_blocks) * 512;
    EXPECT_LE(used, (st.st_size + block - 1) / block * block + block)
        << c.name << ": " << used << " bytes held for " << st.st_size;
  }
}

// A second edit reuses the temporary file of the first, which is private
// and gone after the run.
TEST_F(SidemergeMerge, TemporaryFileReused) {
  std::string names_path = dir / "names";
  run_result r = run({"-o", "OUT", "L", "R"}, "eb\ner\nel\n", {"EDITOR=" + dir / "logname"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(read_file(dir / "OUT"), "one\n#two\n#TWO\nthree\nfour\n#new\nfive\n#six\n");
  std::string names = read_file(names_path);
  std::string first = names.substr(0, names.find('\n') + 1);
  EXPECT_EQ(names, first + first + first);
  EXPECT_EQ(first.rfind(dir / "tmp/sidemerge", 0), 0u) << first;
  // Private to its owner: sed -i keeps the mode of the file it replaces.
  EXPECT_EQ(first.size(), (dir / "tmp/sidemergeXXXXXX 600\n").size()) << first;
  EXPECT_EQ(first.substr(first.size() - 5), " 600\n") << first;
  EXPECT_EQ(list_dir(dir / "tmp"), std::vector<std::string>{});
}

// An editor that replaced the temporary file by a new one readable by
// others does not make the next hunks readable by others.
TEST_F(SidemergeMerge, TemporaryFileStaysPrivate) {
  run_result r = run({"-o", "OUT", "L", "R"}, "eb\ner\nel\n", {"EDITOR=" + dir / "renamer"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(read_file(dir / "OUT"), "one\n#two\n#TWO\nthree\nfour\n#new\nfive\n#six\n");
  EXPECT_EQ(read_file(dir / "modes"), "600\n600\n600\n");
  EXPECT_EQ(list_dir(dir / "tmp"), std::vector<std::string>{});
}

// Where the temporary file goes: TMPDIR, or /var/tmp when it is unset or
// empty (an empty value names no directory).
TEST_F(SidemergeMerge, TemporaryDirectory) {
  struct row {
    char const *name;
    std::string tmpdir_setting;  // "TMPDIR" alone: unset
    std::string want_prefix;
  } const cases[] = {
      {"set", "TMPDIR=" + dir / "tmp", dir / "tmp/sidemerge"},
      {"unset", "TMPDIR", "/var/tmp/sidemerge"},
      {"empty", "TMPDIR=", "/var/tmp/sidemerge"},
  };
  for (auto const &c : cases) {
    unlink((dir / "names").c_str());
    run_result r =
        run({"-o", "OUT", "L", "R"}, "e1\nr\nr\n", {c.tmpdir_setting, "EDITOR=" + dir / "logname"});
    EXPECT_EQ(r.status, 1) << c.name << r.err;
    EXPECT_EQ(r.err, "") << c.name;
    std::string names = read_file(dir / "names");
    EXPECT_EQ(names.rfind(c.want_prefix, 0), 0u) << c.name << ": " << names;
    std::string used = names.substr(0, names.find(' '));
    EXPECT_FALSE(used.empty() || file_exists(used)) << c.name << ": " << used << " left";
  }
}

// Files that are not text: identical ones merge into themselves whatever
// bytes they hold; different ones are refused as before, with a hint.
TEST_F(SidemergeMerge, NonTextFiles) {
  std::string const binary = std::string("keep me\n\0data\n", 14);
  dir.write("B1", binary);
  dir.write("B2", binary);
  dir.write("B3", std::string("keep me\n\0datX\n", 14));
  struct row {
    char const *name;
    std::vector<std::string> args;
    std::string want_output, want_screen, want_err;
    int want_status;
  } const cases[] = {
      {"identical", {"-o", "OUT", "B1", "B2"}, binary, "", "", 0},
      {"identical_hidden", {"-s", "-o", "OUT", "B1", "B2"}, binary, "", "", 0},
      {"different",
       {"-o", "OUT", "B1", "B3"},
       "",
       "Binary files B1 and B3 differ\n",
       "sidemerge: to merge these files line by line, treat them as text with -a\n"
       "sidemerge: subsidiary program 'diff' failed (exit status 2)\n",
       2},
  };
  for (auto const &c : cases) {
    unlink((dir / "OUT").c_str());
    run_result r = run(c.args, "");
    EXPECT_EQ(r.status, c.want_status) << c.name;
    EXPECT_EQ(r.out, c.want_screen) << c.name;
    EXPECT_EQ(r.err, c.want_err) << c.name;
    EXPECT_TRUE(read_file(dir / "OUT") == c.want_output) << c.name;
  }
}

// Inputs that can be read only once (pipes, FIFOs): diff and the merge
// both see all of them, through one private copy.
TEST_F(SidemergeMerge, StreamInputs) {
  if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "bash is not installed";
  struct row {
    char const *name;
    std::string command;
    std::string replies;
    std::string want_output;
  } const cases[] = {
      {"left_pipe_left", "sidemerge -o OUT <(cat L) R", "l\nl\nl\n", left_text},
      {"left_pipe_right", "sidemerge -o OUT <(cat L) R", "r\nr\nr\n", right_text},
      {"right_pipe_right", "sidemerge -o OUT L <(cat R)", "r\nr\nr\n", right_text},
      {"both_pipes", "sidemerge -o OUT <(cat L) <(cat R)", "r\nl\nr\n",
       "one\nTWO\nthree\nfour\nfive\n"},
      {"fifo_written_late",
       "rm -f F; mkfifo F; { sleep 0.2; cat R > F; } & sidemerge -o OUT L F; s=$?; wait; exit $s",
       "r\nr\nr\n", right_text},
  };
  for (auto const &c : cases) {
    unlink((dir / "OUT").c_str());
    run_options o;
    o.args = {"-c", c.command};
    o.cwd = dir.path();
    o.stdin_data = c.replies;
    o.env = {"TMPDIR=" + dir / "tmp"};
    run_result r = run_program("/bin/bash", o);
    EXPECT_EQ(r.status, 1) << c.name << r.err;
    EXPECT_EQ(r.out, screen(1, 1, 1)) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(read_file(dir / "OUT"), c.want_output) << c.name;
    EXPECT_EQ(list_dir(dir / "tmp"), std::vector<std::string>{}) << c.name;
  }
}

// A last line without its newline that matches a complete line (here
// under -W) is copied as it stands; text that follows it starts a line.
TEST_F(SidemergeMerge, IncompleteLastLine) {
  dir.write("G1", "int main() {\n  return 0;\n}");
  dir.write("G2", "int main() {\n  return 0;\n}\n// trailer\n");
  struct row {
    char const *name;
    std::string replies;
    std::string want_output;
  } const cases[] = {
      {"right_follows", "r\n", "int main() {\n  return 0;\n}\n// trailer\n"},
      {"edited_follows", "e2\n", "int main() {\n  return 0;\n}\n>// trailer\n"},
      {"nothing_follows", "l\n", "int main() {\n  return 0;\n}"},
  };
  for (auto const &c : cases) {
    run_result r = run({"-W", "-o", "OUT", "G1", "G2"}, c.replies, {"EDITOR=" + dir / "prefix"});
    EXPECT_EQ(r.status, 1) << c.name << r.err;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(read_file(dir / "OUT"), c.want_output) << c.name;
  }
}

// What the editor leaves at the temporary file's name is read only when it
// is a regular file of ours: never a link's target, never a FIFO.
TEST_F(SidemergeMerge, EditedFileReplaced) {
  dir.write("secret", "secret\n");
  editor("to_link", "rm \"$1\"; ln -s \"$(dirname \"$0\")/secret\" \"$1\"\n");
  editor("to_fifo", "rm \"$1\"; mkfifo \"$1\"\n");
  for (char const *name : {"to_link", "to_fifo"}) {
    run_result r = run({"-o", "OUT", "L", "R"}, "eb\nr\nr\n", {"EDITOR=" + dir / name});
    EXPECT_EQ(r.status, 2) << name;
    std::string const start = "sidemerge: " + dir / "tmp/sidemerge";
    std::string const end =
        ": not reading the edited file: a link or a file not ours was put in its place\n";
    EXPECT_EQ(r.err.rfind(start, 0), 0u) << name << ": " << r.err;
    EXPECT_EQ(r.err.size(), start.size() + 6 + end.size()) << name << ": " << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(end.size(), r.err.size())), end) << name;
    EXPECT_EQ(read_file(dir / "OUT"), "one\n") << name;
    EXPECT_EQ(list_dir(dir / "tmp"), std::vector<std::string>{}) << name;
  }
}

// The default editor, ed, driven by the commands that follow the reply on
// standard input.
TEST_F(SidemergeMerge, RealEd) {
  run_result r = run({"-o", "OUT", "L", "R"}, "l\nl\ned\n1d\n$s/six/SIX/\nw\nq\n", {"EDITOR"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(read_file(dir / "OUT"), "one\ntwo\nthree\nfour\nfive\nSIX\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(list_dir(dir / "tmp"), std::vector<std::string>{});
}

// Replies that come in uneven pieces (empty lines asking for help, blanks
// around the letters) still leave ed every byte after the reply that
// started it.
TEST_F(SidemergeMerge, RealEdAfterRepliesOfEveryShape) {
  for (char const *replies :
       {"\nl\nl\ned\n1d\n$s/six/SIX/\nw\nq\n", "l\n\nl\n\ned\n1d\n$s/six/SIX/\nw\nq\n",
        " l\n\t\n l \n ed \n1d\n$s/six/SIX/\nw\nq\n", "l\nl\ne d\n1d\n$s/six/SIX/\nw\nq\n"}) {
    run_result r = run({"-o", "OUT", "L", "R"}, replies, {"EDITOR"});
    EXPECT_EQ(r.status, 1) << replies << r.err;
    EXPECT_EQ(read_file(dir / "OUT"), "one\ntwo\nthree\nfour\nfive\nSIX\n") << replies;
  }
}

// The output of a merge built by hand from diff's normal-format hunks: the
// left file with each hunk's lines taken from the side chosen.
TEST_F(SidemergeMerge, RandomMerges) {
  uint64_t state = 12345;
  auto next_bit = [&state]() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return (state >> 40) & 1;
  };
  for (pair_recipe const &recipe : standard_pairs()) {
    generated_pair pair = generate_pair(recipe);
    dir.write("A", pair.file0);
    dir.write("B", pair.file1);
    run_options o;
    o.args = {"A", "B"};
    o.cwd = dir.path();
    run_result normal = run_program("diff", o);
    ASSERT_LE(normal.status, 1) << recipe.name << normal.err;
    std::vector<normal_hunk> hunks = normal_hunks(normal.out);

    std::vector<std::string> left = split_lines(pair.file0), right = split_lines(pair.file1);
    std::string replies, want;
    long next_left = 0;
    for (normal_hunk const &h : hunks) {
      for (; next_left < h.before0; next_left++) want += left[next_left];
      bool take_left = next_bit();
      replies += take_left ? "l\n" : "r\n";
      if (take_left) {
        for (long i = 0; i < h.count0; i++) want += left[h.before0 + i];
      } else {
        for (long i = 0; i < h.count1; i++) want += right[h.before1 + i];
      }
      next_left = h.before0 + h.count0;
    }
    for (; next_left < static_cast<long>(left.size()); next_left++) want += left[next_left];

    run_result r = run({"-o", "OUT", "A", "B"}, replies);
    EXPECT_EQ(r.status, hunks.empty() ? 0 : 1) << recipe.name << r.err;
    EXPECT_EQ(r.err, "") << recipe.name;
    EXPECT_TRUE(read_file(dir / "OUT") == want) << recipe.name;
    size_t prompts = std::count(r.out.begin(), r.out.end(), '%');
    EXPECT_EQ(prompts, hunks.size()) << recipe.name;
  }
}

}  // namespace
