// diff -ruN of two generated trees, applied by patch -p1 to a copy of the
// first tree, must reproduce the second: nested folders, added, removed and
// changed files, empty files and files without a final newline.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/lines.h"
#include "tests/support/run.h"

namespace {

// The map compares paths and contents together. Folders have no entry of their own, so an empty
// folder left on disk goes unseen.
typedef std::map<std::string, std::string> tree;  // relative path -> contents

// Draws 0 to 11 lines from only 20 values, so lines repeat and can be matched in several ways.
// Text is empty only when final_newline is true and no line is drawn; otherwise the tail remains.
std::string random_text(std::mt19937 &rng, bool final_newline) {
  std::string text;
  int lines = static_cast<int>(rng() % 12);
  for (int i = 0; i < lines; i++) text += "line " + std::to_string(rng() % 20) + "\n";
  if (!final_newline) text += "tail " + std::to_string(rng() % 5);
  return text;
}

// An edit of a few lines: some replaced, some dropped, some inserted.
std::string edit_text(std::mt19937 &rng, std::string const &text) {
  std::string out;
  for (auto const &line : split_lines(text)) {
    switch (rng() % 6) {
      case 0:
        out += "changed " + std::to_string(rng() % 100) + "\n";
        break;
      case 1:
        break;
      case 2:
        out += "inserted\n" + line;
        break;
      default:
        out += line;
    }
  }
  // The result has to differ from the input even when every draw kept its line. Text without a
  // final newline gets its last line altered: "tail 3" becomes "tail 3appended\n".
  if (out == text) out += "appended\n";
  return out;
}

void generate(unsigned seed, tree *old_tree, tree *new_tree) {
  std::mt19937 rng(seed);
  char const *dirs[] = {"", "src/", "src/lib/", "src/lib/deep/", "doc/", "doc/old/"};
  for (int i = 0; i < 40; i++) {
    // The running number makes each path unique whichever folder is drawn, so exactly 40 random
    // files result.
    std::string path = std::string(dirs[rng() % 6]) + "f" + std::to_string(i);
    (*old_tree)[path] = random_text(rng, rng() % 5 != 0);
  }
  (*old_tree)["empty"] = "";
  (*old_tree)["empty_then_full"] = "";
  (*old_tree)["no_newline"] = "first\nlast";
  (*old_tree)["gone/whole/dir"] = "bye\n";
  *new_tree = *old_tree;
  (*new_tree)["empty_then_full"] = "now full\n";
  (*new_tree)["no_newline"] = "first\nlast, changed";
  new_tree->erase("gone/whole/dir");
  (*new_tree)["added/whole/dir"] = "hello\n";
  (*new_tree)["added/no_newline"] = "no end";
  for (auto &[path, text] : *new_tree) {
    // Leaves alone the file that must stay empty, files only in the new tree and those already
    // changed above. count must come before at, which throws for an absent path.
    if (path != "empty" && old_tree->count(path) && old_tree->at(path) == text && rng() % 4 == 0)
      text = edit_text(rng, text);
  }
  for (auto it = new_tree->begin(); it != new_tree->end();) {
    // Only generated files in the root or under src/ may go; no hand-made entry starts with 'f' or
    // "src/", so those cases survive every seed.
    bool removable = it->first[0] == 'f' || it->first.rfind("src/", 0) == 0;
    it = removable && rng() % 10 == 0 ? new_tree->erase(it) : std::next(it);
  }
  for (int i = 0; i < 3; i++) (*new_tree)["src/new" + std::to_string(i)] = random_text(rng, i != 1);
}

void write_tree(std::string const &root, tree const &t) {
  for (auto const &[path, text] : t) {
    std::string full = root + "/" + path;
    // The root itself is created here too: for a file at the top, the part before the last slash
    // is root.
    make_dirs(full.substr(0, full.rfind('/')));
    write_file(full, text);
  }
}

// The prefix is empty or ends in a slash, so keys take the same form as in generate. A failed
// ASSERT leaves only the current level of the recursion.
void read_tree(std::string const &root, std::string const &prefix, tree *t) {
  DIR *dir = opendir((root + "/" + prefix).c_str());
  ASSERT_NE(dir, nullptr);
  while (dirent *e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string rel = prefix + name;
    struct stat st;
    ASSERT_EQ(lstat((root + "/" + rel).c_str(), &st), 0);
    if (S_ISDIR(st.st_mode)) {
      read_tree(root, rel + "/", t);
    } else {
      (*t)[rel] = read_file(root + "/" + rel);
    }
  }
  closedir(dir);
}

TEST(DiffTreePatch, PatchReproducesTheSecondTree) {
  for (char const *algorithm : {"myers", "minimal", "patience", "histogram"})
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
      SCOPED_TRACE(algorithm);
      scratch_dir dir;
      tree old_tree, new_tree;
      generate(seed, &old_tree, &new_tree);
      write_tree(dir / "old", old_tree);
      write_tree(dir / "new", new_tree);
      write_tree(dir / "work", old_tree);

      run_options o;
      o.args = {"-ruN", std::string("--diff-algorithm=") + algorithm, "old", "new"};
      o.cwd = dir.path();
      o.env = {"TZ=UTC0", "LC_ALL=C"};
      o.stdout_path = dir / "changes.patch";
      run_result d = run_program("diff", o);
      // Status 1 means differences were found. It holds for every seed, since the hand-made
      // entries always differ.
      ASSERT_EQ(d.status, 1) << "seed " << seed << ": " << d.err;
      ASSERT_EQ(d.err, "");

      run_options p;
      // Strips the leading "old/" or "new/", so that "new/src/f3" is found as "src/f3" inside
      // work.
      p.args = {"-p1", "-s", "-i", dir / "changes.patch"};
      p.cwd = dir / "work";
      run_result r = run_program("/usr/bin/patch", p);
      ASSERT_EQ(r.status, 0) << "seed " << seed << ": " << r.out << r.err;

      tree patched;
      read_tree(dir / "work", "", &patched);
      // A file left over, such as a reject or backup, fails this just as a missing or differing
      // one does.
      EXPECT_EQ(patched, new_tree) << "seed " << seed;
    }
}

}  // namespace
