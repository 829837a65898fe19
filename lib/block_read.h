// Reading whole blocks and sizing buffers for two inputs at once.
#pragma once

#include <cstddef>

// The all-ones size: block_read's failure result.
constexpr size_t SIZE_FAILURE = static_cast<size_t>(-1);

// Reads up to COUNT bytes; short only at end of file. On failure returns
// SIZE_FAILURE with errno set (bytes read before it are in BUFFER).
size_t block_read(int fd, char *buffer, size_t count);

// block_read for a regular file, whose reads come back short only at its
// end: a short read ends the block, so that seeing the end costs no read
// of its own.
size_t stored_block_read(int fd, char *buffer, size_t count);

// A multiple of both A and B when it is at most LIMIT, else A.
size_t buffer_lcm(size_t a, size_t b, size_t limit);
