// Whether a compiled message catalogue can be read without running past
// its end: a header of seven 32-bit words, two tables of (length, offset)
// pairs for the original and translated strings, and a hash table.
#pragma once

#include <cstddef>

// Catalogues larger than this are taken as broken rather than read.
constexpr size_t CATALOGUE_SIZE_LIMIT = size_t{16} << 20;

// True when the SIZE bytes at DATA hold the magic number in either byte
// order, major revision 0, both string tables and the hash table inside
// them, every string inside them with a NUL right after it, and no hash
// entry naming a string past the count.
bool catalogue_is_sound(unsigned char const *data, size_t size);

enum catalogue_state {
  CATALOGUE_ABSENT,  // cannot be opened, so no lookup can load it either
  CATALOGUE_SOUND,
  CATALOGUE_BROKEN,  // unreadable, not a regular file, too large or unsound
};

// Reads the file at PATH whole and checks it.
catalogue_state check_catalogue_file(char const *path);
