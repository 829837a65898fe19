// The bounds check of a compiled message catalogue, run before the text
// domain is bound, since the lookup itself trusts every offset it reads.
#include "lib/catalogue_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "lib/block_read.h"
#include "lib/xalloc.h"

namespace {

uint32_t const catalogue_magic = 0x950412de;
size_t const header_size = 28;

// The word at byte offset AT, in the catalogue's byte order.
// REQUIRES: AT + 4 <= the catalogue's size.
uint32_t word_at(unsigned char const *data, uint64_t at, bool big_endian) {
  unsigned char const *p = data + at;
  if (big_endian)
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | uint32_t{p[0]};
}

// Every (length, offset) pair of the COUNT at TABLE names bytes inside SIZE
// followed by a NUL. REQUIRES: the table itself lies inside SIZE.
bool strings_are_sound(unsigned char const *data, uint64_t size, uint64_t table, uint64_t count,
                       bool big_endian) {
  for (uint64_t i = 0; i < count; i++) {
    uint64_t length = word_at(data, table + 8 * i, big_endian);
    uint64_t offset = word_at(data, table + 8 * i + 4, big_endian);
    // 64-bit sums of 32-bit words cannot wrap.
    if (offset + length >= size || data[offset + length] != '\0') return false;
  }
  return true;
}

}  // namespace

bool catalogue_is_sound(unsigned char const *data, size_t size) {
  if (size < header_size) return false;
  bool big_endian;
  if (word_at(data, 0, false) == catalogue_magic)
    big_endian = false;
  else if (word_at(data, 0, true) == catalogue_magic)
    big_endian = true;
  else
    return false;
  uint64_t revision = word_at(data, 4, big_endian);
  uint64_t count = word_at(data, 8, big_endian);
  uint64_t originals = word_at(data, 12, big_endian);
  uint64_t translations = word_at(data, 16, big_endian);
  uint64_t hash_size = word_at(data, 20, big_endian);
  uint64_t hash_table = word_at(data, 24, big_endian);
  if (revision >> 16 != 0) return false;
  if (originals + 8 * count > size || translations + 8 * count > size) return false;
  if (hash_size != 0 && hash_table + 4 * hash_size > size) return false;
  if (!strings_are_sound(data, size, originals, count, big_endian) ||
      !strings_are_sound(data, size, translations, count, big_endian))
    return false;
  // A hash entry is a string's index plus one, or 0 for an empty slot.
  for (uint64_t i = 0; i < hash_size; i++)
    if (word_at(data, hash_table + 4 * i, big_endian) > count) return false;
  return true;
}

catalogue_state check_catalogue_file(char const *path) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return CATALOGUE_ABSENT;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<uint64_t>(st.st_size) > CATALOGUE_SIZE_LIMIT) {
    close(fd);
    return CATALOGUE_BROKEN;
  }
  // One byte more than the file claims, so a file that grew is seen to.
  size_t want = static_cast<size_t>(st.st_size) + 1;
  unsigned char *data = static_cast<unsigned char *>(xmalloc(want));
  size_t got = block_read(fd, reinterpret_cast<char *>(data), want);
  close(fd);
  bool sound = got != SIZE_FAILURE && got < want && catalogue_is_sound(data, got);
  free(data);
  return sound ? CATALOGUE_SOUND : CATALOGUE_BROKEN;
}
