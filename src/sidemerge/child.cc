// The child processes: diff (in place of the program, or on a pipe for the
// merge) and the editor, and the reading of their exit statuses.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>

#include "lib/error.h"
#include "lib/system.h"
#include "lib/xalloc.h"
#include "src/sidemerge/child.h"
#include "src/sidemerge/fatal.h"
#include "src/sidemerge/options.h"
#include "src/sidemerge/settings.h"
#include "src/sidemerge/signals.h"

void exec_diff(void) {
  execvp(settings.diff_path, const_cast<char *const *>(diffargv.items));
  pfatal_with_name(diffargv.items[0]);
}

namespace {

// The descriptors every diff of the merge keeps open.
int const *diff_inherited;
int diff_inherited_count;

}  // namespace

FILE *start_diff(int const *inherited, int count) {
  diff_inherited = inherited;
  diff_inherited_count = count;
  int fds[2];
  if (pipe(fds) != 0) pfatal_with_name("pipe");
  // The editor started later must not hold the stream open.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
#ifdef F_SETPIPE_SZ
  // Most of the stream is rows we pass over; a roomier pipe lets diff run
  // ahead instead of waking us every few pages. Failure costs only speed.
  fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);
#endif
  pid_t pid = fork();
  if (pid < 0) pfatal_with_name("fork");
  if (pid == 0) {
    // An interrupt typed at the prompt is for sidemerge, not for diff.
    signal(SIGINT, SIG_IGN);
    signal(SIGPIPE, SIG_DFL);
    for (int i = 0; i < count; i++) fcntl(inherited[i], F_SETFD, 0);
    close(fds[0]);
    if (fds[1] != STDOUT_FILENO) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[1]);
    }
    execvp(settings.diff_path, const_cast<char *const *>(diffargv.items));
    _exit(errno == ENOENT ? 127 : 126);
  }
  diffpid = pid;
  close(fds[1]);
  FILE *stream = fdopen(fds[0], "r");
  if (!stream) pfatal_with_name("fdopen");
  return stream;
}

FILE *restart_diff_with_rows(FILE *stream) {
  kill(diffpid, SIGPIPE);
  fclose(stream);
  wait_child(diffpid);
  diffpid = 0;
  for (size_t i = 1; i < diffargv.count && diffargv.items[i]; i++)
    if (strcmp(diffargv.items[i], "--sidemerge-skip-common-rows") == 0) {
      memmove(&diffargv.items[i], &diffargv.items[i + 1],
              (diffargv.count - i - 1) * sizeof *diffargv.items);
      diffargv.count--;
      break;
    }
  return start_diff(diff_inherited, diff_inherited_count);
}

int wait_child(pid_t pid) {
  int wstatus;
  while (waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) pfatal_with_name("waitpid");
    checksigs();
  }
  return wstatus;
}

void check_child_status(int errnum, int wstatus, int max_ok, char const *program) {
  int code = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : INT_MAX;
  if (!errnum && code <= max_ok) return;
  if (!errnum && code == 126)
    error(0, 0, _("subsidiary program '%s' could not be invoked"), program);
  else if (!errnum && code == 127)
    error(0, 0, _("subsidiary program '%s' not found"), program);
  else if (code == INT_MAX)
    error(0, errnum, _("subsidiary program '%s' failed"), program);
  else
    error(0, errnum, _("subsidiary program '%s' failed (exit status %d)"), program, code);
  exiterr();
}

namespace {

// The editor: $EDITOR when set, even when empty; else $VISUAL; else ed.
char const *editor_program(void) {
  char const *editor = getenv("EDITOR");
  if (!editor) editor = getenv("VISUAL");
  return editor ? editor : "ed";
}

bool is_program(char const *path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

// Whether VALUE, taken as it stands, is a program that execvp would find.
bool names_program(char const *value) {
  if (strchr(value, '/')) return is_program(value);
  char const *path = getenv("PATH");
  if (!path) path = "/bin:/usr/bin";
  size_t value_length = strlen(value);
  char *candidate = static_cast<char *>(xmalloc(strlen(path) + value_length + 2));
  bool found = false;
  for (char const *dir = path; !found; dir++) {
    char const *end = strchrnul(dir, ':');
    size_t dir_length = end - dir;
    // An empty entry is the working folder.
    if (dir_length == 0) {
      memcpy(candidate, value, value_length + 1);
    } else {
      memcpy(candidate, dir, dir_length);
      candidate[dir_length] = '/';
      memcpy(candidate + dir_length + 1, value, value_length + 1);
    }
    found = is_program(candidate);
    if (!*end) break;
    dir = end;
  }
  free(candidate);
  return found;
}

// Starts EDITOR on the temporary file; returns its process id.
pid_t start_editor(char const *editor) {
  // A value such as "code --wait" is a command with arguments, the usual
  // form for editors that must be told to wait. It is run by the shell,
  // with the file name as an argument of its own, never spliced into the
  // command text. A value that names a program is run as it stands, even
  // with blanks in its name.
  char *command = nullptr;
  if (strpbrk(editor, " \t\n") && !names_program(editor)) {
    static char const file_argument[] = " \"$1\"";
    size_t length = strlen(editor);
    command = static_cast<char *>(xmalloc(length + sizeof file_argument));
    memcpy(command, editor, length);
    memcpy(command + length, file_argument, sizeof file_argument);
  }
  pid_t pid = fork();
  if (pid < 0) pfatal_with_name("fork");
  if (pid == 0) {
    if (command) {
      char const *argv[] = {"sh", "-c", command, "sh", tmpname, nullptr};
      execv("/bin/sh", const_cast<char *const *>(argv));
    } else {
      char const *argv[] = {editor, tmpname, nullptr};
      execvp(argv[0], const_cast<char *const *>(argv));
    }
    _exit(errno == ENOENT ? 127 : 126);
  }
  free(command);
  return pid;
}

}  // namespace

void run_editor(void) {
  char const *editor = editor_program();
  ignore_SIGINT = 1;
  checksigs();
  pid_t pid = start_editor(editor);
  // The editor holds the terminal and the temporary file: a signal that
  // comes while it runs takes effect once it is done.
  int wstatus;
  while (waitpid(pid, &wstatus, 0) < 0)
    if (errno != EINTR) pfatal_with_name("waitpid");
  ignore_SIGINT = 0;
  checksigs();
  check_child_status(0, wstatus, 0, editor);
}
