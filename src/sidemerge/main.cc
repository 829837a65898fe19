// sidemerge: merge two files interactively. Without -o it becomes diff -y;
// with -o it runs diff's merge-assist stream through the merge loop and
// writes the chosen version of every hunk into the output file.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lib/error.h"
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
void refuse_input_as_output(FILE *left, FILE *right) {
  struct stat out;
  if (stat(settings.output, &out) != 0 || !S_ISREG(out.st_mode)) return;
  FILE *const inputs[] = {left, right};
  for (FILE *input : inputs) {
    struct stat in;
    if (fstat(fileno(input), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino)
      fatal(N_("the output file is one of the files to be merged"));
  }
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
  left_side.name = expand_name(file1, dir1, file2);
  FILE *left = ck_fopen(left_side.name, "re");
  right_side.name = expand_name(file2, dir2, file1);
  FILE *right = ck_fopen(right_side.name, "re");
  refuse_input_as_output(left, right);
  FILE *output = ck_fopen(settings.output, "we");
  merge_output = output;

  diffarg("--sidemerge-merge-assist");
  diffarg("--");
  diffarg(file1);
  diffarg(file2);
  diffarg(nullptr);

  trapsigs();
  // Replies are read one byte at a time, so that the editor, which shares
  // standard input, gets every byte after the reply that started it.
  setvbuf(stdin, nullptr, _IONBF, 0);
  FILE *diffout = start_diff();

  line_filter diff_filter;
  lf_init(&diff_filter, diffout);
  lf_init(&left_side.filter, left);
  lf_init(&right_side.filter, right);
  bool merged = interact(&diff_filter, &left_side, &right_side, output);
  lf_free(&diff_filter);
  lf_free(&left_side.filter);
  lf_free(&right_side.filter);

  ck_fclose(left);
  ck_fclose(right);
  // A write that fails only when the buffer is flushed is still a failed
  // write, not a failed close.
  ck_fflush(output);
  merge_output = nullptr;
  ck_fclose(output);
  // After a quit diff may still be writing; closing our end ends it with a
  // broken pipe.
  fclose(diffout);

  if (left_side.name != file1) free(const_cast<char *>(left_side.name));
  if (right_side.name != file2) free(const_cast<char *>(right_side.name));

  int wstatus = wait_child(diffpid);
  diffpid = 0;
  remove_temporary_file();
  if (!merged) exiterr();
  check_child_status(0, wstatus, 1, diffargv.items[0]);
  // The rows shown are part of the run's output as well.
  ck_fflush(stdout);
  untrapsig(0);
  checksigs();
  return WEXITSTATUS(wstatus);
}
