// Reading each side of a pair whole into one buffer as text, and the binary
// test: a pair is compared as bytes when the first block of either side
// holds a NUL byte.

#include "src/diff/input/input.h"

#include <sys/stat.h>

#include <cstdint>

#include "lib/block_read.h"
#include "lib/xalloc.h"
#include "src/diff/diff.h"
#include "src/diff/input/file_size.h"
#include "src/diff/input/mapping.h"
#include "src/diff/output/messages.h"

void file_block_read(input_file *file, size_t size) {
  if (size == 0 || file->at_eof) return;
  char *at = file->buffer + file->byte_count;
  size_t count = S_ISREG(file->stat.st_mode) ? stored_block_read(file->desc, at, size)
                                             : block_read(file->desc, at, size);
  if (count == SIZE_FAILURE) {
    // The fault is this pair's alone: say so now, read no more of this
    // side, and let the pair end with trouble instead of the run.
    file->read_error = errno;
    file->at_eof = true;
    perror_with_name(file->name);
    return;
  }
  file->byte_count += count;
  file->at_eof = count < size;
}

bool sip(input_file *file, bool skip_test) {
  file->byte_count = 0;
  file->at_eof = false;
  file->read_error = 0;
  if (file->desc < 0) {
    file->buffer_size = 8;
    file->buffer = static_cast<char *>(xmalloc(file->buffer_size));
    return false;
  }
  // A whole number of words, so that the prefix scan can compare words.
  file->buffer_size =
      buffer_lcm(8, file->stat.st_blksize > 0 ? file->stat.st_blksize : 0, INT64_MAX - 16);
  file->buffer = static_cast<char *>(xmalloc(file->buffer_size));
  if (skip_test) return false;
  file_block_read(file, file->buffer_size);
  return memchr(file->buffer, 0, file->byte_count) != nullptr;
}

// No huge-page hint here: every page of a file buffer is overwritten by
// the read right after the kernel has zeroed it, and zeroing 2 MiB at a
// time costs more than the TLB misses it saves.
static void resize_buffer(input_file *file, size_t size) {
  file->buffer = static_cast<char *>(xrealloc(file->buffer, size));
  file->buffer_size = size;
}

void slurp(input_file *file) {
  if (file->desc < 0) return;
  if (file->mapped_size || (S_ISREG(file->stat.st_mode) && map_file(file))) {
    fault_in_mapping(file);
    return;
  }
  if (S_ISREG(file->stat.st_mode)) {
    size_t s = file->stat.st_size;
    // Room for the data, an appended newline, eight zero bytes and a
    // sentinel, in whole words.
    size_t c = (s & ~static_cast<size_t>(7)) + 16;
    if (c < s || c >= static_cast<size_t>(INT64_MAX)) xalloc_die();
    if (file->buffer_size < c) resize_buffer(file, c);
    if (file->byte_count <= s) {
      // One byte more than the size tells a file that grew meanwhile.
      file_block_read(file, s + 1 - file->byte_count);
      if (file->byte_count <= s) return;
    }
  }
  file_block_read(file, file->buffer_size - file->byte_count);
  if (file->byte_count == 0) return;
  while (file->byte_count == file->buffer_size) {
    if (file->buffer_size > static_cast<size_t>(INT64_MAX / 2 - 8)) xalloc_die();
    resize_buffer(file, 2 * file->buffer_size);
    file_block_read(file, file->buffer_size - file->byte_count);
  }
  resize_buffer(file, (file->byte_count + 16) & ~static_cast<size_t>(7));
}

// Makes the text of FILE, read whole, what the line stage expects: every
// line ends in a newline (one is appended to an incomplete last line), with
// --strip-trailing-cr no carriage return before one, and a zero word follows.
static void prepare_text(input_file *file, compare_options const *options) {
  char *buffer = file->buffer;
  size_t count = file->byte_count;
  // The buffer has room for this newline and the zero word behind it.
  // What is written below starts at the last byte, or at the first carriage
  // return that is stripped or kept; the pages before stay the file's.
  file->unwritten_bytes = count != 0 ? count - 1 : 0;
  if (file->mapped_size && count != 0) {
    // Pages of a mapped file follow the file until we write to them; the
    // last one is made ours, so that the newline every scan stops at stays.
    volatile char *last = buffer + count - 1;
    *last = *last;
  }
  file->missing_newline = count != 0 && buffer[count - 1] != '\n';
  if (file->missing_newline) buffer[count++] = '\n';
  if (options->strip_trailing_cr) {
    char *end = buffer + count;
    char *to = static_cast<char *>(memchr(buffer, '\r', count));
    if (to) {
      if (static_cast<size_t>(to - buffer) < file->unwritten_bytes)
        file->unwritten_bytes = to - buffer;
      // Compact in place, dropping each CR that ends a line.
      char *from = to;
      while (from < end) {
        char *cr = static_cast<char *>(memchr(from, '\r', end - from));
        char *stop = cr ? cr : end;
        if (to != from) memmove(to, from, stop - from);
        to += stop - from;
        from = stop;
        if (cr) {
          if (cr[1] != '\n') *to++ = '\r';
          from = cr + 1;
        }
      }
      count = to - buffer;
    }
  }
  file->byte_count = count;
  memset(buffer + count, 0, sizeof(uint64_t));
}

// Side 1 is the file of side 0, read once: it reads as side 0's buffer.
static void share_side_0(input_file sides[2]) {
  sides[1].buffer = sides[0].buffer;
  sides[1].buffer_size = sides[0].buffer_size;
  sides[1].byte_count = sides[0].byte_count;
  sides[1].at_eof = sides[0].at_eof;
  sides[1].missing_newline = sides[0].missing_newline;
}

// Whether SIDES are two regular files known to be of one size: compared
// byte by byte first, they may turn out equal without any line work.
static bool worth_comparing_bytes_first(input_file const sides[2]) {
  return sides[0].desc != sides[1].desc && S_ISREG(sides[0].stat.st_mode) &&
         S_ISREG(sides[1].stat.st_mode) && sides[0].stat.st_size == sides[1].stat.st_size &&
         size_is_known(&sides[0]) && size_is_known(&sides[1]);
}

bool unreadable(input_file const sides[2]) { return sides[0].read_error || sides[1].read_error; }

pair_reading read_pair(input_file sides[2], bool pretend_binary, bool settle_equal,
                       compare_options const *options) {
  bool skip = options->text || pretend_binary;
  sides[0].never_map = sides[1].never_map = !options->map_large_files;
  bool same_file = sides[1].desc == sides[0].desc;
  // Side 0 always gets its first buffer: the byte comparison reads on
  // from it.
  bool binary = sip(&sides[0], skip) || pretend_binary;
  if (same_file)
    share_side_0(sides);
  else
    binary |= sip(&sides[1], binary || skip);
  if (unreadable(sides)) return PAIR_UNREADABLE;
  if (binary) return PAIR_BINARY;
  if (settle_equal && worth_comparing_bytes_first(sides)) {
    // Large files are mapped, not read, so that equal ones cost a window
    // of memory each; small ones are read whole, as the lines need them.
    for (int i = 0; i < 2; i++)
      if (!map_file(&sides[i])) slurp(&sides[i]);
    if (unreadable(sides)) return PAIR_UNREADABLE;
    if (sides[0].byte_count == sides[1].byte_count &&
        same_contents(&sides[0], &sides[1], sides[0].byte_count))
      return PAIR_IDENTICAL;
    if (unreadable(sides)) return PAIR_UNREADABLE;
    // The lines need every page; a page that cannot be read shows here.
    slurp(&sides[0]);
    slurp(&sides[1]);
    if (unreadable(sides)) return PAIR_UNREADABLE;
  } else {
    // Whole before any line work, so that a side that cannot be read to
    // its end costs nothing more.
    slurp(&sides[0]);
    if (!same_file) slurp(&sides[1]);
    if (unreadable(sides)) return PAIR_UNREADABLE;
  }
  prepare_text(&sides[0], options);
  if (same_file)
    share_side_0(sides);
  else
    prepare_text(&sides[1], options);
  return PAIR_TEXT;
}
