// Tests on file status records shared by operand pairing and the directory
// walk: identity of two file objects, equality of their attributes, and the
// last component of a file name.
#pragma once

#include <sys/stat.h>

// True when A and B denote one file object: the same device and inode, or
// two block (or two character) special files for the same device.
inline bool same_file(struct stat const *a, struct stat const *b) {
  if (a->st_dev == b->st_dev && a->st_ino == b->st_ino) return true;
  bool both_block = S_ISBLK(a->st_mode) && S_ISBLK(b->st_mode);
  bool both_char = S_ISCHR(a->st_mode) && S_ISCHR(b->st_mode);
  return (both_block || both_char) && a->st_rdev == b->st_rdev;
}

// True when nothing a comparison could see has changed between A and B.
// Times are compared in whole seconds.
inline bool same_file_attributes(struct stat const *a, struct stat const *b) {
  return a->st_mode == b->st_mode && a->st_nlink == b->st_nlink && a->st_uid == b->st_uid &&
         a->st_gid == b->st_gid && a->st_size == b->st_size && a->st_mtime == b->st_mtime &&
         a->st_ctime == b->st_ctime;
}

// The text after the last run of slashes that is followed by something,
// trailing slashes included: "x/y" gives "y", "x/y/" gives "y/", "/" gives "".
inline char const *last_component(char const *name) {
  char const *base = name;
  while (*base == '/') base++;
  bool after_slash = false;
  for (char const *p = base; *p; p++) {
    if (*p == '/') {
      after_slash = true;
    } else if (after_slash) {
      base = p;
      after_slash = false;
    }
  }
  return base;
}
