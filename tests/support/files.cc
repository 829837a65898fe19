// Scratch directories and whole-file I/O for tests.
#include "tests/support/files.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

// Makes uniquely named temporary directories and writes, reads and deletes whole files and trees.
// The constructor lets mkdtemp fill in the XXXXXX in place, so path_ holds the finished name,
// which the destructor passes to remove_tree. Failed writes abort, but read_file returns an empty
// string for a file it cannot open.
scratch_dir::scratch_dir() {
  char const *tmp = getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/lwtest.XXXXXX";
  if (!mkdtemp(templ.data())) abort();
  path_ = templ;
}

scratch_dir::~scratch_dir() { remove_tree(path_); }

std::string scratch_dir::write(std::string const &name, std::string const &contents) const {
  std::string full = *this / name;
  size_t slash = full.rfind('/');
  make_dirs(full.substr(0, slash));
  write_file(full, contents);
  return full;
}

void write_file(std::string const &path, std::string const &contents) {
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) abort();
  if (!contents.empty() && fwrite(contents.data(), 1, contents.size(), f) != contents.size()) abort();
  if (fclose(f) != 0) abort();
}

std::string read_file(std::string const &path) {
  std::string s;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

bool file_exists(std::string const &path) {
  struct stat st;
  // lstat does not follow links, so a dangling symlink counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

void make_dirs(std::string const &path) {
  // Starting at 1 skips a leading slash: "/a/b" makes "/a", then "/a/b".
  for (size_t i = 1; i <= path.size(); i++) {
    if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
  }
}

static int remove_entry(char const *path, struct stat const *, int, FTW *) {
  // Make unreadable test directories removable again.
  chmod(path, 0700);
  return remove(path);
}

void remove_tree(std::string const &path) {
  // First pass restores permissions so the depth-first removal can descend.
  nftw(path.c_str(), [](char const *p, struct stat const *, int, FTW *) { chmod(p, 0700); return 0; },
       32, FTW_PHYS);
  // FTW_DEPTH visits contents before their directory, so remove finds it empty.
  nftw(path.c_str(), remove_entry, 32, FTW_DEPTH | FTW_PHYS);
}
