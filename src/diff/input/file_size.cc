// Whether the status of a side tells its size, or only a read can.
#include "src/diff/input/file_size.h"

#include <sys/stat.h>
#include <sys/vfs.h>

#include "lib/stat_size.h"

bool size_is_known(input_file const *side) {
  if (side->desc == FD_ABSENT) return true;
  // Such file systems report 0 for most of their files, and one we do not
  // know may do the same; a truly empty file costs one read to confirm.
  if (!S_ISREG(side->stat.st_mode) || side->stat.st_size == 0) return false;
  struct statfs fs;
  int r = side->desc >= 0 ? fstatfs(side->desc, &fs) : statfs(side->name, &fs);
  return r == 0 && !file_system_makes_up_sizes(static_cast<long>(fs.f_type));
}
