// One changed hunk: the "%" prompt, the reply, and the edit commands, which
// put one or both sides into the temporary file, run the editor on it and
// copy what it left there into the output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "lib/xalloc.h"
#include "src/sidemerge/sidemerge.h"

namespace {

// Reads replies until one is complete; returns its command letter and, for
// the edit commands, sets *EDIT_CMD ('\n' for plain e).
int read_reply(int *edit_cmd) {
  for (;;) {
    putchar('%');
    if (fflush(stdout) != 0 || ferror(stdout)) perror_fatal(_("write failed"));
    int cmd = skip_white();
    switch (cmd) {
      case '1':
      case '2':
      case 'l':
      case 'r':
      case 's':
      case 'v':
      case 'q':
        if (skip_white() != '\n') break;
        return cmd;
      case 'e': {
        int letter = skip_white();
        switch (letter) {
          case '1':
          case '2':
          case 'b':
          case 'd':
          case 'l':
          case 'r':
            if (skip_white() != '\n') break;
            *edit_cmd = letter;
            return cmd;
          case '\n':
            *edit_cmd = letter;
            return cmd;
        }
        break;
      }
      case '\n':
        give_help();
        continue;
      case EOF:
        return 'q';
    }
    // The reply was not understood: what is left of its line is no reply.
    give_help();
    flush_line();
  }
}

void write_header(FILE *tmp, char const *marker, char const *name, lin line, lin count) {
  if (count == 1)
    fprintf(tmp, "%s %s %ld\n", marker, name, static_cast<long>(line));
  else
    fprintf(tmp, "%s %s %ld,%ld\n", marker, name, static_cast<long>(line),
            static_cast<long>(line + count - 1));
}

// Opens the temporary file for writing: created at the first edit of the
// run, emptied and reused by later ones. An editor that saves by writing a
// new file and renaming it over ours leaves a file with the user's umask,
// so each reuse makes it private again before the next hunk goes in; and a
// name that has turned into a symbolic link is never followed.
FILE *open_edit_file(void) {
  int fd;
  if (!tmpname) {
    fd = temporary_file();
    if (fd < 0) perror_fatal("mkstemp");
  } else {
    fd = open(tmpname, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0 || fchmod(fd, S_IRUSR | S_IWUSR) != 0) perror_fatal(tmpname);
  }
  FILE *tmp = fdopen(fd, "w");
  if (!tmp) perror_fatal(tmpname);
  return tmp;
}

// Copies the edited file into OUTPUT block by block.
void copy_edit_file(FILE *output) {
  FILE *tmp = ck_fopen(tmpname, "r");
  char *buffer = static_cast<char *>(xmalloc(LF_BLOCK));
  size_t got;
  while ((got = ck_fread(buffer, LF_BLOCK, tmp)) != 0) {
    checksigs();
    ck_fwrite(buffer, got, output);
  }
  free(buffer);
  ck_fclose(tmp);
}

}  // namespace

void write_edit_file(FILE *tmp, int cmd, line_filter *left, char const *left_name, lin left_line,
                     lin left_count, line_filter *right, char const *right_name, lin right_line,
                     lin right_count) {
  bool with_headers = cmd == 'd';
  bool keep_left = with_headers || cmd == 'b' || cmd == 'l' || cmd == '1';
  bool keep_right = with_headers || cmd == 'b' || cmd == 'r' || cmd == '2';
  if (keep_left) {
    if (with_headers && left_count) write_header(tmp, "---", left_name, left_line, left_count);
    // The left file's last line may lack its newline; the right part must
    // still start a line of its own, not run into that line.
    if (!lf_copy(left, left_count, tmp) && keep_right && right_count) ck_fwrite("\n", 1, tmp);
  } else {
    lf_skip(left, left_count);
  }
  if (keep_right) {
    if (with_headers && right_count) write_header(tmp, "+++", right_name, right_line, right_count);
    lf_copy(right, right_count, tmp);
  } else {
    lf_skip(right, right_count);
  }
}

bool edit(line_filter *left, char const *left_name, lin left_line, lin left_count,
          line_filter *right, char const *right_name, lin right_line, lin right_count, FILE *output,
          bool *hide_common_lines) {
  for (;;) {
    int edit_cmd = 0;
    switch (read_reply(&edit_cmd)) {
      case '1':
      case 'l':
        lf_copy(left, left_count, output);
        lf_skip(right, right_count);
        return true;
      case '2':
      case 'r':
        lf_copy(right, right_count, output);
        lf_skip(left, left_count);
        return true;
      case 's':
        *hide_common_lines = true;
        continue;
      case 'v':
        *hide_common_lines = false;
        continue;
      case 'q':
        return false;
      case 'e': {
        FILE *tmp = open_edit_file();
        write_edit_file(tmp, edit_cmd, left, left_name, left_line, left_count, right, right_name,
                        right_line, right_count);
        ck_fclose(tmp);
        run_editor();
        copy_edit_file(output);
        return true;
      }
    }
  }
}
