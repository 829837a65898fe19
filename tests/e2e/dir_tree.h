// Small file trees for the pairing and directory tests: each entry makes a
// file, directory, FIFO or symbolic link under a scratch directory, or
// changes the permissions of one made before.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/files.h"

struct tree_entry {
  char kind;         // 'f' file, 'd' directory, 'p' FIFO, 'l' link, 'm' permissions
  std::string path;  // relative to the scratch directory
  std::string data;  // file contents, link target, or octal permissions
};

inline void make_tree(scratch_dir const &dir, std::vector<tree_entry> const &entries) {
  for (auto const &e : entries) {
    std::string path = dir / e.path;
    std::string parent = path.substr(0, path.rfind('/'));
    make_dirs(parent);
    switch (e.kind) {
      case 'f':
        write_file(path, e.data);
        break;
      case 'd':
        make_dirs(path);
        break;
      case 'p':
        ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
        break;
      case 'l':
        ASSERT_EQ(symlink(e.data.c_str(), path.c_str()), 0) << path;
        break;
      case 'm':
        ASSERT_EQ(chmod(path.c_str(), std::stoi(e.data, nullptr, 8)), 0) << path;
        break;
      default:
        FAIL() << "unknown entry kind " << e.kind;
    }
  }
}

// Gives back the permissions a test took away, so that the scratch
// directory can be removed.
inline void restore_permissions(scratch_dir const &dir, std::vector<tree_entry> const &entries) {
  for (auto const &e : entries)
    if (e.kind == 'm') chmod((dir / e.path).c_str(), 0755);
}
