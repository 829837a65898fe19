// trimerge: compare three files. The entry point reads the command line,
// checks the operands, runs diff twice against the common file, builds the
// three-way blocks and prints the chosen output; the status tells conflicts.
#include <signal.h>
#include <sys/stat.h>

#include "lib/error.h"
#include "lib/startup.h"
#include "lib/xfreopen.h"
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

  char const *file[3];
  for (int role = 0; role < 3; role++) file[role] = operands[operand_of_role[role]];
  two_way_block *thread1 = process_diff(file[FILE1], file[FILEC]);
  two_way_block *thread0 = process_diff(file[FILE0], file[FILEC]);
  blocks = make_3way_diff(thread0, thread1);

  int status = EXIT_SAME;
  if (settings.edscript) {
    status =
        output_trimerge_edscript(stdout, blocks, role_of_operand, operand_of_role, settings.labels)
            ? EXIT_DIFFERENT
            : EXIT_SAME;
  } else if (settings.merge) {
    xfreopen(operands[OPERAND_MINE], "r", stdin);
    // diff prints lines without the carriage returns it was told to strip,
    // so its copies would turn the CR LF lines of the other files into LF
    // lines in the merge; their lines are read from the files themselves
    // instead, where they can be read again.
    FILE *originals[3] = {nullptr, nullptr, nullptr};
    if (settings.strip_trailing_cr) {
      originals[OPERAND_MINE] = stdin;
      for (int operand = OPERAND_OLDER; operand <= OPERAND_YOURS; operand++) {
        if (read_only_once(operands[operand])) continue;
        originals[operand] = fopen(operands[operand], "r");
        if (!originals[operand]) pfatal_with_name(operands[operand]);
      }
    }
    status = output_trimerge_merge(stdin, stdout, blocks, role_of_operand, operand_of_role,
                                   settings.labels, originals)
                 ? EXIT_DIFFERENT
                 : EXIT_SAME;
    if (ferror(stdin)) fatal(N_("read failed"));
    for (int operand = OPERAND_OLDER; operand <= OPERAND_YOURS; operand++)
      if (originals[operand]) fclose(originals[operand]);
  } else {
    output_trimerge(stdout, blocks, role_of_operand, operand_of_role);
  }
  check_stdout();
  return status;
}
