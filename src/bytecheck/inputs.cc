// Opening bytecheck's two inputs, the shortcuts that settle the answer
// without reading, the one skip seek per file, and the block buffers.
#include <unistd.h>

#include "lib/block_read.h"
#include "lib/error.h"
#include "lib/open_input.h"
#include "lib/stat_size.h"
#include "lib/xalloc.h"
#include "src/bytecheck/bytecheck.h"

// Blocks at least this large keep the per-read overhead small; any multiple
// of both preferred I/O sizes serves as well as their common multiple.
static constexpr size_t min_buf_size = 256 * 1024;

bool stored_input(bytecheck_inputs const *in, int f) {
  mode_t mode = in->stat_buf[f].st_mode;
  return S_ISREG(mode) || S_ISBLK(mode);
}

int64_t file_position(bytecheck_inputs *in, int f) {
  if (!in->position_known[f]) {
    in->position_known[f] = true;
    // Relative to the current position: standard input may have been
    // handed over part-way through a file.
    in->skip_position[f] =
        lseek(in->file_desc[f], static_cast<off_t>(settings.ignore_initial[f]), SEEK_CUR);
  }
  return in->skip_position[f];
}

// Whether A and B are the same file object.
static bool same_file(struct stat const &a, struct stat const &b) {
  if (a.st_ino == b.st_ino && a.st_dev == b.st_dev) return true;
  bool both_block = S_ISBLK(a.st_mode) && S_ISBLK(b.st_mode);
  bool both_char = S_ISCHR(a.st_mode) && S_ISCHR(b.st_mode);
  return (both_block || both_char) && a.st_rdev == b.st_rdev;
}

static bool same_attributes(struct stat const &a, struct stat const &b) {
  return a.st_mode == b.st_mode && a.st_nlink == b.st_nlink && a.st_uid == b.st_uid &&
         a.st_gid == b.st_gid && a.st_size == b.st_size && a.st_mtime == b.st_mtime &&
         a.st_ctime == b.st_ctime;
}

static void open_one(bytecheck_inputs *in, int f) {
  if (strcmp(settings.file[f], "-") == 0) {
    in->file_desc[f] = STDIN_FILENO;
  } else {
    in->file_desc[f] = open_input(settings.file[f], 0, &in->stat_buf[f]);
    if (in->file_desc[f] < 0) {
      if (settings.comparison_type == MODE_STATUS_ONLY) exit(EXIT_TROUBLE);
      pfatal_with_name(settings.file[f]);
    }
    in->opened_fifo[f] = S_ISFIFO(in->stat_buf[f].st_mode);
    return;
  }
  if (fstat(in->file_desc[f], &in->stat_buf[f]) != 0) pfatal_with_name(settings.file[f]);
}

// The opens did not wait for the writers of named pipes, so that a writer
// that opens the second before the first cannot leave both sides waiting
// for each other. Before the first read a pipe must have had its writer,
// else the read would take "no writer yet" for the end of the input.
static void wait_for_writers(bytecheck_inputs const *in) {
  for (int f = 0; f < 2; f++)
    if (in->opened_fifo[f] && wait_for_fifo_writer(in->file_desc[f]) != 0)
      pfatal_with_name(settings.file[f]);
}

// "-" twice with different skips: one descriptor, one read position, yet
// two views. A regular file is read at each view's own position; any other
// input would hand each side a share of one stream and could answer "same"
// for bytes it never compared, so it is refused.
static void share_standard_input(bytecheck_inputs *in) {
  if (!S_ISREG(in->stat_buf[0].st_mode))
    fatal(
        N_("cannot compare standard input with itself at different skips: it is not a "
           "regular file"));
  off_t start = lseek(in->file_desc[0], 0, SEEK_CUR);
  if (start < 0) pfatal_with_name(settings.file[0]);
  for (int f = 0; f < 2; f++) {
    // Skips stay below 2^63, the sum need not.
    uintmax_t skip = settings.ignore_initial[f];
    in->skip_position[f] = skip > static_cast<uintmax_t>(INT64_MAX - start)
                               ? INT64_MAX
                               : start + static_cast<int64_t>(skip);
    in->position_known[f] = true;
  }
  in->shared_input = true;
}

// Bytes of file F left after its skip, or -1 when its position is unknown.
static int64_t remaining_size(bytecheck_inputs *in, int f) {
  int64_t position = file_position(in, f);
  if (position < 0) return -1;
  return in->stat_buf[f].st_size > position ? in->stat_buf[f].st_size - position : 0;
}

static void allocate_buffers(bytecheck_inputs *in) {
  size_t blksize0 = in->stat_buf[0].st_blksize > 0 ? in->stat_buf[0].st_blksize : 0;
  size_t blksize1 = in->stat_buf[1].st_blksize > 0 ? in->stat_buf[1].st_blksize : 0;
  size_t limit = static_cast<size_t>(INT64_MAX) - 8;
  in->buf_size = buffer_lcm(blksize0, blksize1, limit);
  // Rounded up only for stored files: a stream is read as its bytes
  // arrive, in blocks of its preferred size.
  if (in->buf_size < min_buf_size && stored_input(in, 0) && stored_input(in, 1))
    in->buf_size = (min_buf_size + in->buf_size - 1) / in->buf_size * in->buf_size;
  // Both buffers start on a page boundary: the kernel copies into such
  // buffers markedly faster than into ones a few bytes past it. Each keeps
  // room for the sentinel and for the comparison's look-ahead past it.
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  if (page == 0 || page > 1 << 24 || (page & (page - 1)) != 0) page = 4096;
  size_t stride = (in->buf_size + COMPARE_OVERREAD + 8 + page - 1) & ~(page - 1);
  // Zero-filled so the sentinel never copies an unset byte; one spare page
  // leaves room to round the start up.
  char *block = static_cast<char *>(xcalloc(2 * (stride / page) + 1, page));
  uintptr_t start = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(uintptr_t{page} - 1);
  in->buffer[0] = reinterpret_cast<uint64_t *>(start);
  in->buffer[1] = reinterpret_cast<uint64_t *>(start + stride);
}

void open_inputs(bytecheck_inputs *in) {
  *in = bytecheck_inputs{};
  in->mode = settings.comparison_type;
  // A FILE2 of "-" is opened first, so that a closed standard input is
  // never mistaken for the descriptor of FILE1.
  int first = strcmp(settings.file[1], "-") == 0;
  for (int pass = 0; pass < 2; pass++) {
    if (pass == 1 && settings.ignore_initial[0] == settings.ignore_initial[1] &&
        strcmp(settings.file[0], settings.file[1]) == 0)
      exit(EXIT_SAME);
    open_one(in, pass ^ first);
  }

  // Both "-" with equal skips has already ended the run above.
  if (in->file_desc[0] == in->file_desc[1]) share_standard_input(in);

  // One pipe or terminal under two names ("-" and /dev/stdin, a FIFO named
  // twice): both seeks fail, which says nothing about where the two views
  // stand, and the two descriptors would take turns at one stream.
  if (same_file(in->stat_buf[0], in->stat_buf[1]) && !stored_input(in, 0) &&
      file_position(in, 0) < 0 && file_position(in, 1) < 0 &&
      settings.ignore_initial[0] != settings.ignore_initial[1])
    error(EXIT_TROUBLE, 0, _("cannot compare %s and %s at different skips: they read one stream"),
          settings.file[0], settings.file[1]);

  if (same_file(in->stat_buf[0], in->stat_buf[1]) &&
      same_attributes(in->stat_buf[0], in->stat_buf[1]) &&
      file_position(in, 0) == file_position(in, 1))
    exit(EXIT_SAME);

  if (in->mode != MODE_STATUS_ONLY) {
    struct stat out_stat, null_stat;
    if (fstat(STDOUT_FILENO, &out_stat) == 0 && stat("/dev/null", &null_stat) == 0 &&
        same_file(out_stat, null_stat))
      in->mode = MODE_SILENT_STDOUT;
  }

  // Sizes settle the answer only when both are true sizes (not those of
  // files made as they are read) and both positions are known.
  if (in->mode == MODE_STATUS_ONLY && stat_size_is_known(in->file_desc[0], &in->stat_buf[0]) &&
      stat_size_is_known(in->file_desc[1], &in->stat_buf[1])) {
    int64_t size0 = remaining_size(in, 0), size1 = remaining_size(in, 1);
    if (size0 >= 0 && size1 >= 0 && size0 != size1 &&
        static_cast<uintmax_t>(size0 < size1 ? size0 : size1) < settings.bytes)
      exit(EXIT_DIFFERENT);
  }

  wait_for_writers(in);
  allocate_buffers(in);
}

void close_inputs(bytecheck_inputs const *in) {
  for (int f = 0; f < 2; f++) {
    // "-" for both files is one descriptor; a second close would fail.
    if (f == 1 && in->file_desc[1] == in->file_desc[0]) break;
    if (close(in->file_desc[f]) != 0) pfatal_with_name(settings.file[f]);
  }
}
