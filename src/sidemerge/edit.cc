// One changed hunk: the "%" prompt, the reply, and the edit commands, which
// put one or both sides into the temporary file, run the editor on it and
// copy what it left there into the output.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

#include "lib/error.h"
#include "lib/open_input.h"
#include "lib/system.h"
#include "lib/xalloc.h"
#include "src/sidemerge/child.h"
#include "src/sidemerge/edit.h"
#include "src/sidemerge/fatal.h"
#include "src/sidemerge/help.h"
#include "src/sidemerge/signals.h"
#include "src/sidemerge/streams.h"

namespace {

// The last line written into the merged output lacks its newline.
bool output_line_open;

// The replies: a byte read with the one before it and not yet taken (or
// -1), whether the next read starts a reply, and whether they have ended
// (an end, once seen, is kept, as a stream keeps it).
int reply_read_ahead;
bool reply_starts;
bool replies_ended;

// Ends the open last line of OUTPUT: more text follows it.
void end_open_line(FILE *output) {
  if (output_line_open) ck_fwrite("\n", 1, output);
  output_line_open = false;
}

[[noreturn]] void edit_file_replaced(void) {
  error(0, 0, _("%s: not reading the edited file: a link or a file not ours was put in its place"),
        tmpname);
  exiterr();
}

// Replies are read from the descriptor a byte at a time, so that the
// editor, which shares standard input, gets every byte after the reply that
// started it; a signal that came while a read waited ends that read and
// then the program. Only the first read of a reply asks for two bytes, so
// that the common reply of a letter and its newline costs one read. The
// second byte is never one of the editor's: a terminal hands over no more
// than the line typed, and elsewhere it lies past the reply only when the
// reply is an empty line, after which the next reply is read here too.
int read_reply_char(void) {
  bool starts = reply_starts;
  reply_starts = false;
  if (reply_read_ahead >= 0) {
    int c = reply_read_ahead;
    reply_read_ahead = -1;
    return c;
  }
  for (;;) {
    checksigs();
    if (replies_ended) return EOF;
    unsigned char bytes[2];
    ssize_t n = read(STDIN_FILENO, bytes, starts ? 2 : 1);
    if (n == 2) reply_read_ahead = bytes[1];
    if (n > 0) return bytes[0];
    if (n == 0) {
      replies_ended = true;
    } else if (errno != EINTR) {
      pfatal_with_name(_("read failed"));
    }
  }
}

// Reads the next non-blank character of standard input (a newline counts
// as non-blank), or EOF.
int skip_white(void) {
  // Each character read is a point to stop at: a signal that came while the
  // prompt waited takes effect as soon as the user enters anything.
  int c;
  do {
    c = read_reply_char();
    checksigs();
  } while (isspace(c) && c != '\n');
  return c;
}

// Discards standard input through the next newline.
void flush_line(void) {
  int c;
  while ((c = read_reply_char()) != '\n' && c != EOF) {
  }
}

// A reply ends at its newline, or at the end of the input when its last
// line lacks one.
bool ends_reply(int c) { return c == '\n' || c == EOF; }

// Reads replies until one is complete; returns its command letter and, for
// the edit commands, sets *EDIT_CMD ('\n' for plain e).
int read_reply(int *edit_cmd) {
  for (;;) {
    putchar('%');
    if (fflush(stdout) != 0 || ferror(stdout)) pfatal_with_name(_("write failed"));
    reply_starts = true;
    int cmd = skip_white();
    switch (cmd) {
      case '1':
      case '2':
      case 'l':
      case 'r':
      case 's':
      case 'v':
      case 'q':
        if (!ends_reply(skip_white())) break;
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
            if (!ends_reply(skip_white())) break;
            *edit_cmd = letter;
            return cmd;
          case '\n':
          case EOF:
            *edit_cmd = '\n';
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

void write_header(FILE *tmp, char const *marker, merge_side const *side) {
  if (side->count == 1)
    fprintf(tmp, "%s %s %ld\n", marker, side->name, static_cast<long>(side->line));
  else
    fprintf(tmp, "%s %s %ld,%ld\n", marker, side->name, static_cast<long>(side->line),
            static_cast<long>(side->line + side->count - 1));
}

// The temporary file as it was written for the editor.
dev_t edit_file_device;

// Opens the temporary file for writing: created at the first edit of the
// run, emptied and reused by later ones. An editor that saves by writing a
// new file and renaming it over ours leaves a file with the user's umask,
// so each reuse makes it private again before the next hunk goes in; and a
// name that has turned into a symbolic link or a FIFO is never followed or
// waited on.
FILE *open_edit_file(void) {
  int fd;
  if (!tmpname) {
    fd = temporary_file();
    if (fd < 0) pfatal_with_name("mkstemp");
  } else {
    fd = open(tmpname, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
              S_IRUSR | S_IWUSR);
    if (fd < 0 || fchmod(fd, S_IRUSR | S_IWUSR) != 0) pfatal_with_name(tmpname);
  }
  struct stat st;
  if (fstat(fd, &st) != 0) pfatal_with_name(tmpname);
  if (!S_ISREG(st.st_mode)) edit_file_replaced();
  edit_file_device = st.st_dev;
  FILE *tmp = fdopen(fd, "w");
  if (!tmp) pfatal_with_name(tmpname);
  return tmp;
}

// Copies the edited file into OUTPUT block by block. What is read is what
// sits at the name itself, never a link's target: a regular file of ours
// on the same file system (editors that save by renaming a new file over
// the old one leave another inode there), nothing that could block or
// belong to someone else.
void copy_edit_file(FILE *output) {
  struct stat st;
  int fd = open_input(tmpname, O_NOFOLLOW, &st);
  if (fd < 0 && errno == ELOOP) edit_file_replaced();
  if (fd < 0) pfatal_with_name(tmpname);
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_dev != edit_file_device)
    edit_file_replaced();
  FILE *tmp = fdopen(fd, "r");
  if (!tmp) pfatal_with_name(tmpname);
  char *buffer = static_cast<char *>(xmalloc(LF_BLOCK));
  size_t got;
  bool first = true;
  while ((got = ck_fread(buffer, LF_BLOCK, tmp)) != 0) {
    checksigs();
    if (first) end_open_line(output);
    first = false;
    ck_fwrite(buffer, got, output);
    output_line_open = buffer[got - 1] != '\n';
  }
  free(buffer);
  ck_fclose(tmp);
}

}  // namespace

void begin_merge(void) {
  output_line_open = false;
  reply_read_ahead = -1;
  reply_starts = replies_ended = false;
}

// The lines passed over never outnumber the side's lines up to the hunk at
// hand, whose numbers the merge loop keeps within a lin.
void skip_lines(merge_side *side, lin lines) { side->passed += lines; }

line_filter *side_lines(merge_side *side) {
  if (side->passed) lf_skip(&side->filter, side->passed);
  side->passed = 0;
  return &side->filter;
}

void copy_lines(line_filter *lf, lin lines, FILE *output) {
  if (lines == 0) return;
  if (output_line_open && lf_peek(lf) != EOF) end_open_line(output);
  if (!lf_copy(lf, lines, output)) output_line_open = true;
}

void write_edit_file(FILE *tmp, int cmd, merge_side *left, merge_side *right) {
  bool with_headers = cmd == 'd';
  bool keep_left = with_headers || cmd == 'b' || cmd == 'l' || cmd == '1';
  bool keep_right = with_headers || cmd == 'b' || cmd == 'r' || cmd == '2';
  if (keep_left) {
    if (with_headers && left->count) write_header(tmp, "---", left);
    // The left file's last line may lack its newline; the right part must
    // still start a line of its own, not run into that line.
    if (!lf_copy(side_lines(left), left->count, tmp) && keep_right && right->count)
      ck_fwrite("\n", 1, tmp);
  } else {
    skip_lines(left, left->count);
  }
  if (keep_right) {
    if (with_headers && right->count) write_header(tmp, "+++", right);
    lf_copy(side_lines(right), right->count, tmp);
  } else {
    skip_lines(right, right->count);
  }
}

bool edit(merge_side *left, merge_side *right, FILE *output, bool *hide_common_lines) {
  for (;;) {
    int edit_cmd = 0;
    switch (read_reply(&edit_cmd)) {
      case '1':
      case 'l':
        copy_lines(side_lines(left), left->count, output);
        skip_lines(right, right->count);
        return true;
      case '2':
      case 'r':
        copy_lines(side_lines(right), right->count, output);
        skip_lines(left, left->count);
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
        write_edit_file(tmp, edit_cmd, left, right);
        ck_fclose(tmp);
        run_editor();
        copy_edit_file(output);
        return true;
      }
    }
  }
}
