// sidemerge: merge two files interactively. Without -o it becomes diff -y;
// with -o it runs diff's merge-assist stream through the merge loop and
// writes the chosen version of every hunk into the output file.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>

#include "lib/error.h"
#include "lib/open_input.h"
#include "lib/startup.h"
#include "lib/system.h"
#include "lib/xalloc.h"
#include "src/sidemerge/child.h"
#include "src/sidemerge/fatal.h"
#include "src/sidemerge/interact.h"
#include "src/sidemerge/options.h"
#include "src/sidemerge/settings.h"
#include "src/sidemerge/signals.h"
#include "src/sidemerge/streams.h"

namespace {

bool diraccess(char const *name) {
  struct stat st;
  return stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

// The file to merge for operand NAME: NAME itself, or for a directory the
// entry named like the other operand's last component.
char const *expand_name(char const *name, bool is_dir, char const *other) {
  if (strcmp(name, "-") == 0) fatal(N_("cannot interactively merge standard input"));
  if (!is_dir) return name;
  char const *end = other + strlen(other);
  while (other < end && end[-1] == '/') end--;
  char const *base = end;
  while (other < base && base[-1] != '/') base--;
  size_t name_length = strlen(name);
  bool need_slash = name_length > 0 && name[name_length - 1] != '/';
  size_t base_length = end - base;
  char *result = static_cast<char *>(xmalloc(name_length + need_slash + base_length + 1));
  memcpy(result, name, name_length);
  if (need_slash) result[name_length] = '/';
  memcpy(result + name_length + need_slash, base, base_length);
  result[name_length + need_slash + base_length] = '\0';
  return result;
}

// A closed standard descriptor would be handed to the next file opened: the
// output file would then receive the rows meant for the screen, or the
// replies would be read from an input. Each closed one is held by the null
// device, read-only, so that writing to it fails and reading finds its end.
void hold_standard_descriptors(void) {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lower descriptors are open by now, so this one is the lowest free.
    if (open("/dev/null", O_RDONLY) != fd) exiterr();
  }
}

// Creating the output would empty an input that is the same file before
// diff or the merge has read it, and the merge would then lose it.
void refuse_input_as_output(struct stat const *left, struct stat const *right) {
  struct stat out;
  if (stat(settings.output, &out) != 0 || !S_ISREG(out.st_mode)) return;
  for (struct stat const *in : {left, right})
    if (in->st_dev == out.st_dev && in->st_ino == out.st_ino)
      fatal(N_("the output file is one of the files to be merged"));
}

// Opens the input NAME without waiting, should it be a FIFO without a
// writer; *ST is the status of what was opened.
FILE *open_merge_input(char const *name, struct stat *st) {
  int fd = open_input(name, 0, st);
  if (fd < 0) pfatal_with_name(name);
  FILE *stream = fdopen(fd, "r");
  if (!stream) pfatal_with_name(name);
  return stream;
}

// Waits until a FIFO's first writer has come (it reads as empty before)
// and written or gone; a signal ends the wait.
void wait_for_writer(int fd) {
  pollfd p = {fd, POLLIN, 0};
  for (;;) {
    checksigs();
    if (poll(&p, 1, -1) >= 0) return;
    if (errno != EINTR) pfatal_with_name("poll");
  }
}

// An input that is not a regular file (a pipe, a FIFO, a device) can be
// read only once, and both diff and the merge read it: it is copied into a
// file of our own that no name leads to, which both then read. Returns the
// copy, positioned at its start, in place of INPUT.
FILE *copy_stream_input(FILE *input, char const *name, struct stat const *st) {
  int in = fileno(input);
  int copy = anonymous_file();
  if (copy < 0) pfatal_with_name("mkstemp");
  if (S_ISFIFO(st->st_mode)) wait_for_writer(in);
  char *buffer = static_cast<char *>(xmalloc(LF_BLOCK));
  for (;;) {
    checksigs();
    ssize_t got = read(in, buffer, LF_BLOCK);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) pfatal_with_name(name);
    if (got == 0) break;
    for (char const *p = buffer; got > 0;) {
      ssize_t put = write(copy, p, got);
      if (put < 0 && errno == EINTR) {
        checksigs();
        continue;
      }
      if (put < 0) pfatal_with_name(_("write failed"));
      p += put;
      got -= put;
    }
  }
  free(buffer);
  fclose(input);
  if (lseek(copy, 0, SEEK_SET) != 0) pfatal_with_name(name);
  FILE *stream = fdopen(copy, "r");
  if (!stream) pfatal_with_name(name);
  return stream;
}

// The name by which diff, our child, opens the descriptor FD afresh.
char *descriptor_name(int fd) {
  char *name = static_cast<char *>(xmalloc(sizeof "/dev/fd/" + 3 * sizeof fd));
  sprintf(name, "/dev/fd/%d", fd);
  return name;
}

// Clean-up for the shared fatal paths (memory exhausted, a failed check of
// standard output): the child and the temporary file must not outlive us.
void fatal_exit_cleanup(void) {
  cleanup();
  untrapsig(0);
  checksigs();
}

}  // namespace

int main(int argc, char **argv) {
  program_startup(argv[0], cleanup);
  fatal_cleanup = fatal_exit_cleanup;

  diffarg("diff");

  int first = parse_options(argc, argv);
  if (argc - first < 2) try_help(N_("missing operand after '%s'"), argv[argc - 1]);
  if (argc - first > 2) try_help(N_("extra operand '%s'"), argv[first + 2]);
  char const *file1 = argv[first], *file2 = argv[first + 1];

  if (!settings.output) {
    if (settings.suppress_common_lines) diffarg("--suppress-common-lines");
    diffarg("-y");
    diffarg("--");
    diffarg(file1);
    diffarg(file2);
    diffarg(nullptr);
    exec_diff();
  }

  hold_standard_descriptors();
  bool dir1 = diraccess(file1), dir2 = diraccess(file2);
  if (dir1 && dir2) fatal(N_("both files to be compared are directories"));
  merge_side left_side = {}, right_side = {};
  struct stat left_st, right_st;
  left_side.name = expand_name(file1, dir1, file2);
  FILE *left = open_merge_input(left_side.name, &left_st);
  right_side.name = expand_name(file2, dir2, file1);
  FILE *right = open_merge_input(right_side.name, &right_st);
  refuse_input_as_output(&left_st, &right_st);
  trapsigs();
  // What diff compares: the operands as given, unless one of them is read
  // once into a copy; then diff gets the copy and the file merged on the
  // other side.
  char const *diff_names[2] = {file1, file2};
  char *copy_names[2] = {nullptr, nullptr};
  int inherited[2], copies = 0;
  bool const stream_left = !S_ISREG(left_st.st_mode), stream_right = !S_ISREG(right_st.st_mode);
  if (stream_left || stream_right) {
    diff_names[0] = left_side.name;
    diff_names[1] = right_side.name;
  }
  if (stream_left) {
    left = copy_stream_input(left, left_side.name, &left_st);
    inherited[copies++] = fileno(left);
    diff_names[0] = copy_names[0] = descriptor_name(fileno(left));
  }
  if (stream_right) {
    right = copy_stream_input(right, right_side.name, &right_st);
    inherited[copies++] = fileno(right);
    diff_names[1] = copy_names[1] = descriptor_name(fileno(right));
  }
  // Rows that are not shown need not be made; should the user ask for them
  // (v), the merge restarts diff without this.
  if (settings.suppress_common_lines) diffarg("--sidemerge-skip-common-rows");
  diffarg("--sidemerge-merge-assist");
  diffarg("--");
  diffarg(diff_names[0]);
  diffarg(diff_names[1]);
  diffarg(nullptr);

  merge_stream diff_stream = {};
  lf_init(&diff_stream.filter, start_diff(inherited, copies));
  diff_stream.rows_of_runs = !settings.suppress_common_lines;
  // Emptying an old output file takes a while; diff computes meanwhile.
  FILE *output = ck_fopen(settings.output, "we");
  // The merge is about as long as the longer input: room for it is
  // reserved while diff computes, and what is not used is freed at the end.
  struct stat left_now, right_now;
  if (fstat(fileno(left), &left_now) == 0 && fstat(fileno(right), &right_now) == 0)
    reserve_output_room(fileno(output),
                        left_now.st_size < right_now.st_size ? right_now.st_size : left_now.st_size);
  // Most of the output is runs of a few lines between hunks: a roomy
  // buffer writes them in large pieces.
  constexpr size_t OUTPUT_BUFFER = 1 << 18;
  char *output_buffer = static_cast<char *>(xmalloc(OUTPUT_BUFFER));
  setvbuf(output, output_buffer, _IOFBF, OUTPUT_BUFFER);
  merge_output = output;
  lf_init(&left_side.filter, left);
  lf_init(&right_side.filter, right);
  merge_progress progress;
  merge_end end = interact(&diff_stream, &left_side, &right_side, output, &progress);
  // After a quit diff may still be writing; closing our end ends it with a
  // broken pipe.
  fclose(diff_stream.filter.input);
  lf_free(&diff_stream.filter);
  int wstatus = wait_child(diffpid);
  diffpid = 0;
  // Files diff finds identical may still give no rows at all (binary ones
  // do): the merge of identical files is the file, whatever its bytes.
  if (end == MERGE_DONE && WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0)
    copy_lines(side_lines(&left_side), INT64_MAX, output);
  lf_free(&left_side.filter);
  lf_free(&right_side.filter);

  ck_fclose(left);
  ck_fclose(right);
  // A write that fails only when the buffer is flushed is still a failed
  // write, not a failed close.
  ck_fflush(output);
  release_output_room();
  merge_output = nullptr;
  ck_fclose(output);
  free(output_buffer);

  if (left_side.name != file1) free(const_cast<char *>(left_side.name));
  if (right_side.name != file2) free(const_cast<char *>(right_side.name));
  free(copy_names[0]);
  free(copy_names[1]);

  remove_temporary_file();
  if (end == MERGE_QUIT && progress.hunks >= 0)
    error(0, 0,
          ngettext("merge not finished: %s holds the first %jd of %jd hunk",
                   "merge not finished: %s holds the first %jd of %jd hunks",
                   static_cast<unsigned long>(progress.hunks)),
          settings.output, static_cast<intmax_t>(progress.hunks_done),
          static_cast<intmax_t>(progress.hunks));
  if (end != MERGE_DONE) exiterr();
  // Files that diff could only call different (binary files): nothing
  // was merged.
  if (progress.blocks == 0 && progress.messages != 0 &&
      !(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0))
    error(0, 0, _("to merge these files line by line, treat them as text with -a"));
  check_child_status(0, wstatus, 1, diffargv.items[0]);
  // The rows shown are part of the run's output as well.
  ck_fflush(stdout);
  untrapsig(0);
  checksigs();
  return WEXITSTATUS(wstatus);
}
