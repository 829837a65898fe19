// Large regular files mapped privately instead of read (mapping.cc): the
// pages come straight from the page cache, so no fresh page is zeroed only
// to be overwritten by a copy of the file.
#pragma once

#include <cstddef>

#include "src/diff/diff.h"

// Files smaller than this are read: a mapping costs more system calls
// than it saves on them.
constexpr size_t MAP_AT_LEAST = 256 * 1024;

// Replaces the first block that sip read into FILE's buffer by a private
// mapping of the whole file with writable, zeroed room behind the data (an
// appended newline, a zero word, a sentinel), and sets byte_count and
// at_eof as a complete read would. False, with FILE untouched, when the
// file cannot be mapped: not a regular file of a trustworthy size of at
// least MAP_AT_LEAST bytes, not read from its start, or the system says no.
bool map_file(input_file *file);

// Reads every page of FILE's mapping in at once, unless done before: a page
// that cannot be read then fails here, reported as a failed read is
// (read_error, at_eof, the message), and FILE is left empty, instead of
// raising SIGBUS wherever the page is first touched.
void fault_in_mapping(input_file *file);

// Frees FILE's buffer, whether mapped or allocated.
void release_buffer(input_file *file);

// Whether the first COUNT bytes at A and B are equal, compared a window at
// a time; windows of mapped buffers are given back as soon as they are
// compared, so that a pair of equal files never holds more than a window
// of each. Two large mapped sides are first read on several threads, up to
// the first window that is not equal. False also when a window of a mapped
// side cannot be read in: that side then fails as in fault_in_mapping.
// REQUIRES: nothing has been written into a mapped buffer yet.
bool same_contents(input_file *a, input_file *b, size_t count);
