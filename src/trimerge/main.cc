// trimerge: compare three files. The entry point reads the command line,
// checks the operands, runs diff twice against the common file, builds the
// three-way blocks and prints the chosen output; the status tells conflicts.
#include <signal.h>
#include <sys/stat.h>

#include "lib/error.h"
#include "lib/startup.h"
#include "src/trimerge/settings.h"
#include "src/trimerge/trimerge.h"

// Every operand that names a file must exist and not be a directory before
// any child starts, so a bad name never leaves half an output behind.
static void check_operands(char const *const operands[3]) {
  for (int i = 0; i < 3; i++) {
    if (strcmp(operands[i], "-") == 0) continue;
    struct stat st;
    if (stat(operands[i], &st) != 0) pfatal_with_name(operands[i]);
    if (S_ISDIR(st.st_mode)) error(EXIT_TROUBLE, EISDIR, "%s", operands[i]);
    // The merge reads MYFILE a second time after diff has read it; a pipe
    // would then be empty and the merge would silently lose its lines.
    if (i == OPERAND_MINE && settings.merge && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)))
      error(EXIT_TROUBLE, 0, _("%s: MYFILE cannot be a pipe with --merge"), operands[i]);
  }
}

// The blocks live until the program ends; they point into diff's outputs.
static three_way_block *blocks;

int main(int argc, char **argv) {
  program_startup(argv[0], nullptr);

  char const *operands[3];
  parse_options(argc, argv, operands);
  int role_of_operand[3];
  int operand_of_role[3];
  choose_roles(operands, role_of_operand, operand_of_role);
  // The merge reads MYFILE again after diff has read it; standard input
  // cannot be read twice, and merging what is left of it would be wrong.
  if (settings.merge && strcmp(operands[OPERAND_MINE], "-") == 0)
    fatal(N_("MYFILE cannot be '-' with --merge"));
  check_operands(operands);

  // A caller that ignores SIGCHLD would make the children's statuses vanish.
  signal(SIGCHLD, SIG_DFL);

  // An operand that can be read only once is read into a private copy,
  // which both diff runs and the merge read again as often as they need.
  char copy_names[3][32];
  int copy_fd[3] = {-1, -1, -1};
  char const *diff_name[3];
  for (int operand = 0; operand < 3; operand++) {
    diff_name[operand] = operands[operand];
    if (!read_only_once(operands[operand])) continue;
    copy_fd[operand] = copy_stream_operand(operands[operand]);
    snprintf(copy_names[operand], sizeof copy_names[operand], "/dev/fd/%d", copy_fd[operand]);
    diff_name[operand] = copy_names[operand];
  }

  char const *file[3];
  for (int role = 0; role < 3; role++) file[role] = diff_name[operand_of_role[role]];
  char const *const first[2] = {file[FILE1], file[FILE0]};
  char const *const second[2] = {file[FILEC], file[FILEC]};
  diff_run runs[2];
  read_two_diffs(first, second, runs);
  two_way_block *thread1 = parse_diff_run(&runs[0]);
  two_way_block *thread0 = parse_diff_run(&runs[1]);
  blocks = make_3way_diff(thread0, thread1);

  int status = EXIT_SAME;
  if (settings.edscript) {
    status =
        output_trimerge_edscript(stdout, blocks, role_of_operand, operand_of_role, settings.labels)
            ? EXIT_DIFFERENT
            : EXIT_SAME;
  } else if (settings.merge) {
    bool is_stream;
    FILE *in = reopen_operand(operands[OPERAND_MINE], &is_stream);
    if (is_stream)
      error(EXIT_TROUBLE, 0, _("%s: MYFILE cannot be a pipe with --merge"), operands[OPERAND_MINE]);
    // diff prints lines without the carriage returns it was told to strip,
    // so its copies would turn the CR LF lines of the other files into LF
    // lines in the merge; their lines are read from the files themselves
    // instead (or from the private copies of streams).
    FILE *originals[3] = {nullptr, nullptr, nullptr};
    if (settings.strip_trailing_cr) {
      originals[OPERAND_MINE] = in;
      for (int operand = OPERAND_OLDER; operand <= OPERAND_YOURS; operand++)
        originals[operand] = copy_fd[operand] >= 0 ? reopen_copy(copy_fd[operand])
                                                   : reopen_operand(operands[operand], &is_stream);
    }
    FILE *out = settings.output_file ? open_output_file(settings.output_file) : stdout;
    status = output_trimerge_merge(in, out, blocks, role_of_operand, operand_of_role,
                                   settings.labels, originals)
                 ? EXIT_DIFFERENT
                 : EXIT_SAME;
    if (ferror(in)) fatal(N_("read failed"));
    if (settings.output_file) finish_output_file(out, settings.output_file);
    fclose(in);
    for (int operand = OPERAND_OLDER; operand <= OPERAND_YOURS; operand++)
      if (originals[operand]) fclose(originals[operand]);
  } else {
    output_trimerge(stdout, blocks, role_of_operand, operand_of_role);
  }
  check_stdout();
  return status;
}
