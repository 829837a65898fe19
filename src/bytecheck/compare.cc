// The comparison: skip what could not be skipped by seeking, compare both
// inputs block by block, and print the report the mode asks for.
#include <unistd.h>

#include <cinttypes>
#include <climits>
#include <clocale>

#include "lib/block_read.h"
#include "lib/error.h"
#include "lib/stat_size.h"
#include "src/bytecheck/bytecheck.h"

// Decimal digits of the largest int64_t, a sign and a NUL.
static constexpr int number_size = 21;

// Whether the messages locale is the C or POSIX locale.
static bool plain_messages_locale(void) {
  char const *name = setlocale(LC_MESSAGES, nullptr);
  return !name || strcmp(name, "C") == 0 || strcmp(name, "POSIX") == 0;
}

static void print_first_difference(int64_t byte_number, int64_t line_number, unsigned char c0,
                                   unsigned char c1) {
  char byte_text[number_size], line_text[number_size];
  snprintf(byte_text, sizeof byte_text, "%" PRId64, byte_number);
  snprintf(line_text, sizeof line_text, "%" PRId64, line_number);
  if (!settings.opt_print_bytes) {
    static char const msgid[] = N_("%s %s differ: byte %s, line %s\n");
    char const *format = _(msgid);
    // Without a translation the traditional wording of the C locale.
    if (format == msgid && plain_messages_locale()) format = "%s %s differ: char %s, line %s\n";
    printf(format, settings.file[0], settings.file[1], byte_text, line_text);
  } else {
    char s0[5], s1[5];
    sprintc(s0, c0);
    sprintc(s1, c1);
    printf(_("%s %s differ: byte %s, line %s is %3o %s %3o %s\n"), settings.file[0],
           settings.file[1], byte_text, line_text, c0, s0, c1, s1);
  }
}

// Appends C right-aligned in three columns in octal ("%3o"; a byte has at
// most three octal digits).
static char *put_octal(char *p, unsigned char c) {
  p[0] = c >= 64 ? static_cast<char>('0' + (c >> 6)) : ' ';
  p[1] = c >= 8 ? static_cast<char>('0' + ((c >> 3) & 7)) : ' ';
  p[2] = static_cast<char>('0' + (c & 7));
  return p + 3;
}

// The listing is gathered here and handed to stdout in large pieces: a
// listing can run to millions of lines, and a call per line would cost
// more than formatting it.
static char listing_buffer[64 * 1024];
static size_t listing_used;

static void flush_listing(void) {
  fwrite_unlocked(listing_buffer, 1, listing_used, stdout);
  listing_used = 0;
}

// One line of the -l listing: "%*s %3o %3o\n", or with -b
// "%*s %3o %-4s %3o %s\n". Formatted by hand for the same reason.
static void print_listing_line(int width, int64_t byte_number, unsigned char c0, unsigned char c1) {
  char digits[number_size];
  int n = 0;
  for (uint64_t v = static_cast<uint64_t>(byte_number); n == 0 || v != 0; v /= 10)
    digits[n++] = static_cast<char>('0' + v % 10);
  // Room for the widest line: the number padded to its width, two octal
  // bytes and two printable forms with their spaces.
  if (listing_used + static_cast<size_t>(width) + number_size + 32 > sizeof listing_buffer)
    flush_listing();
  char *line = listing_buffer + listing_used;
  char *p = line;
  for (int pad = width - n; pad > 0; pad--) *p++ = ' ';
  while (n > 0) *p++ = digits[--n];
  *p++ = ' ';
  p = put_octal(p, c0);
  *p++ = ' ';
  if (settings.opt_print_bytes) {
    char s[5];
    sprintc(s, c0);
    size_t len = strlen(s);
    memcpy(p, s, len);
    p += len;
    for (; len < 4; len++) *p++ = ' ';
    *p++ = ' ';
  }
  p = put_octal(p, c1);
  if (settings.opt_print_bytes) {
    char s[5];
    sprintc(s, c1);
    *p++ = ' ';
    size_t len = strlen(s);
    memcpy(p, s, len);
    p += len;
  }
  *p++ = '\n';
  listing_used += static_cast<size_t>(p - line);
}

// Column width of byte numbers in the listing: digits of the largest byte
// number any difference can have.
static int listing_offset_width(bytecheck_inputs *in) {
  int64_t largest = settings.bytes < static_cast<uintmax_t>(INT64_MAX)
                        ? static_cast<int64_t>(settings.bytes)
                        : INT64_MAX;
  for (int f = 0; f < 2; f++) {
    // A file made as it is read may hold more than its status says.
    if (!stat_size_is_known(in->file_desc[f], &in->stat_buf[f])) continue;
    int64_t position = file_position(in, f);
    // An unknown position still leaves at most the whole file.
    int64_t file_bytes = in->stat_buf[f].st_size - (position < 0 ? 0 : position);
    if (file_bytes < largest) largest = file_bytes;
  }
  int width = 1;
  while ((largest /= 10) != 0) width++;
  return width;
}

// Reads and discards the skip of file F when it could not be seeked past.
// Returns whether the input ended within the skip: a terminal would wait
// for another end-of-file character if it were read again.
static bool skip_by_reading(bytecheck_inputs const *in, int f) {
  char *scratch = reinterpret_cast<char *>(in->buffer[0]);
  uintmax_t left = settings.ignore_initial[f];
  while (left != 0) {
    size_t chunk = left < in->buf_size ? static_cast<size_t>(left) : in->buf_size;
    size_t got = block_read(in->file_desc[f], scratch, chunk);
    if (got == SIZE_FAILURE) pfatal_with_name(settings.file[f]);
    if (got < chunk) return true;
    left -= got;
  }
  return false;
}

// As block_read, at *POSITION of descriptor FD, which it advances; the
// descriptor's own read position is left alone.
static size_t read_at(int fd, char *buf, size_t count, int64_t *position) {
  size_t got = 0;
  while (got < count) {
    // Neither a request past the largest position nor one the system
    // refuses for its size.
    size_t want = count - got;
    if (want > INT32_MAX) want = INT32_MAX;
    int64_t room = INT64_MAX - *position;
    if (static_cast<uint64_t>(room) < want) want = static_cast<size_t>(room);
    if (want == 0) break;
    ssize_t n = pread(fd, buf + got, want, *position);
    if (n < 0) return SIZE_FAILURE;
    if (n == 0) break;
    got += static_cast<size_t>(n);
    *position += n;
  }
  return got;
}

// Reads the next block of file F; POSITION holds each side's own read
// position when both share standard input.
static size_t read_block(bytecheck_inputs const *in, int f, size_t count, int64_t position[2]) {
  char *buf = reinterpret_cast<char *>(in->buffer[f]);
  size_t got = in->shared_input ? read_at(in->file_desc[f], buf, count, &position[f])
                                : block_read(in->file_desc[f], buf, count);
  if (got == SIZE_FAILURE) pfatal_with_name(settings.file[f]);
  return got;
}

// One side of the comparison: the bytes read but not yet compared, and
// whether more can come.
struct input_side {
  char *buffer;
  size_t start = 0;       // where the bytes not yet compared begin
  size_t available = 0;   // how many there are
  bool ended = false;     // end of input or the -n limit reached
  uintmax_t allowed = 0;  // bytes it may still read under -n
  bool stream = false;    // delivers as its writer goes on
};

// Refills side F once all it held is compared. A stored file is read a
// whole block at a time; a stream gives what has arrived, so that a
// difference is found without waiting for bytes that may be long coming.
static void refill(bytecheck_inputs const *in, int f, input_side *side, int64_t own_position[2]) {
  side->start = 0;
  size_t count = in->buf_size;
  if (side->allowed < count) count = static_cast<size_t>(side->allowed);
  if (count == 0) {
    side->ended = true;
    return;
  }
  size_t got;
  if (side->stream) {
    ssize_t n = read(in->file_desc[f], side->buffer, count);
    if (n < 0) pfatal_with_name(settings.file[f]);
    got = static_cast<size_t>(n);
  } else {
    got = read_block(in, f, count, own_position);
  }
  if (side->allowed != UINTMAX_MAX) side->allowed -= got;
  side->available = got;
  // A stored file's short block is its end; a stream ends only when a read
  // finds nothing more.
  if (got == 0 || (!side->stream && got < count)) side->ended = true;
}

int bytecheck(bytecheck_inputs *in) {
  int64_t byte_number = 1;  // of the first byte not yet compared
  int64_t line_number = 1;  // kept only in MODE_FIRST_DIFFERENCE
  int differing = 0;        // -1: differences listed; 1: one seen, printed nothing
  int offset_width = in->mode == MODE_EVERY_DIFFERENCE ? listing_offset_width(in) : 1;

  input_side side[2];
  for (int f = 0; f < 2; f++) {
    side[f].buffer = reinterpret_cast<char *>(in->buffer[f]);
    side[f].allowed = settings.bytes;
    side[f].stream = !stored_input(in, f);
  }

  for (int f = 0; f < 2; f++)
    if (settings.ignore_initial[f] != 0 && file_position(in, f) < 0)
      side[f].ended = skip_by_reading(in, f);
  int64_t own_position[2] = {};
  if (in->shared_input)
    for (int f = 0; f < 2; f++) own_position[f] = file_position(in, f);

  while (differing <= 0) {
    for (int f = 0; f < 2; f++)
      if (side[f].available == 0 && !side[f].ended) refill(in, f, &side[f], own_position);
    size_t smaller = side[0].available < side[1].available ? side[0].available : side[1].available;
    if (smaller == 0) {
      if (side[0].available == side[1].available) break;
      // The side with nothing left has ended; the other still has bytes.
      if (in->mode != MODE_STATUS_ONLY)
        error(0, 0, _("EOF on %s"), settings.file[side[1].available == 0]);
      return EXIT_DIFFERENT;
    }

    char *b0 = side[0].buffer + side[0].start;
    char *b1 = side[1].buffer + side[1].start;
    // The two now differ at SMALLER, so the scan needs no length checks; the
    // byte it replaces may be one not yet compared, and is put back.
    char saved = b0[smaller];
    b0[smaller] = static_cast<char>(~b1[smaller]);

    size_t first_diff = in->mode == MODE_FIRST_DIFFERENCE
                            ? block_compare_and_count(b0, b1, &line_number)
                            : block_compare(b0, b1);
    byte_number += first_diff;

    if (first_diff < smaller) {
      switch (in->mode) {
        case MODE_FIRST_DIFFERENCE:
          print_first_difference(byte_number, line_number, b0[first_diff], b1[first_diff]);
          return EXIT_DIFFERENT;
        case MODE_STATUS_ONLY:
          return EXIT_DIFFERENT;
        case MODE_EVERY_DIFFERENCE:
          // Each step lands on the next difference, at the latest on the
          // sentinel at SMALLER.
          for (size_t i = first_diff; i < smaller;) {
            print_listing_line(offset_width, byte_number, b0[i], b1[i]);
            // Differences come in runs; the next byte is looked at before
            // a scan is started for it.
            size_t step = b0[i + 1] != b1[i + 1] ? 1 : 1 + block_compare(b0 + i + 1, b1 + i + 1);
            i += step;
            byte_number += step;
          }
          flush_listing();
          differing = -1;
          break;
        case MODE_SILENT_STDOUT:
          differing = 1;
          break;
      }
    }
    b0[smaller] = saved;
    for (int f = 0; f < 2; f++) {
      side[f].start += smaller;
      side[f].available -= smaller;
    }
  }

  return differing == 0 ? EXIT_SAME : EXIT_DIFFERENT;
}
