// The file systems whose sizes are made up, and the test built on them.
#include "lib/stat_size.h"

#include <sys/vfs.h>

bool file_system_makes_up_sizes(long type) {
  static long const types[] = {
      0x9fa0,      // proc
      0x62656572,  // sysfs
      0x64626720,  // debugfs
      0x74726163,  // tracefs
      0x73636673,  // securityfs
      0x27e0eb,    // cgroup
      0x63677270,  // cgroup2
      0x62656570,  // configfs
      0xcafe4a11,  // bpf
      0xde5e81e4,  // efivarfs
      0x6165676c,  // pstore
      0x42494e4d,  // binfmt_misc
  };
  for (long t : types)
    if (type == t) return true;
  return false;
}

bool stat_size_is_known(int fd, struct stat const *st) {
  if (!S_ISREG(st->st_mode) || st->st_size == 0) return false;
  struct statfs fs;
  return fstatfs(fd, &fs) == 0 && !file_system_makes_up_sizes(static_cast<long>(fs.f_type));
}
