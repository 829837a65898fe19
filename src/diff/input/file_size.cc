// Whether the status of a side tells its size, or only a read can.
#include "src/diff/input/file_size.h"

#include <sys/stat.h>
#include <sys/vfs.h>

// File systems whose sizes are made up: process and kernel information
// that is produced as it is read.
static bool made_up_sizes(long type) {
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

bool size_is_known(input_file const *side) {
  if (side->desc == FD_ABSENT) return true;
  // Such file systems report 0 for most of their files, and one we do not
  // know may do the same; a truly empty file costs one read to confirm.
  if (!S_ISREG(side->stat.st_mode) || side->stat.st_size == 0) return false;
  struct statfs fs;
  int r = side->desc >= 0 ? fstatfs(side->desc, &fs) : statfs(side->name, &fs);
  return r == 0 && !made_up_sizes(static_cast<long>(fs.f_type));
}
