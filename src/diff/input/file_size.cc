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
  // A device is one mounted file system, whose type stays: the answer for
  // the last device asked about spares a walk two inquiries per pair.
  // Per thread, as pairs of a walk are compared on several.
  static thread_local dev_t known_device;
  static thread_local int known_answer = -1;
  if (known_answer >= 0 && side->stat.st_dev == known_device) return known_answer;
  struct statfs fs;
  int r = side->desc >= 0 ? fstatfs(side->desc, &fs) : statfs(side->name, &fs);
  if (r != 0) return false;
  bool known = !file_system_makes_up_sizes(static_cast<long>(fs.f_type));
  known_device = side->stat.st_dev;
  known_answer = known;
  return known;
}
