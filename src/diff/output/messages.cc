// Pair-level notices ("Only in ...", "Files ... differ") and diff's fatal
// errors. While output goes through the paginator, notices wait in a queue
// and appear after all paginated output; every fatal path prints it first.
#include "src/diff/output/messages.h"

#include "lib/error.h"
#include "lib/xalloc.h"
#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/output/json_notices.h"
#include "src/diff/output/stdout.h"

// One queued notice: the link, then five NUL-terminated strings back to
// back (untranslated format and four arguments, absent ones empty).
struct queued_message {
  queued_message *next;
  char text[];
};

static queued_message *msg_chain;
static queued_message **msg_chain_end = &msg_chain;

void message(char const *format, char const *arg1, char const *arg2) {
  message5(format, arg1, arg2, nullptr, nullptr);
}

void message5(char const *format, char const *arg1, char const *arg2, char const *arg3,
              char const *arg4) {
  if (settings.report_format == REPORT_JSON) {
    print_json_notice(format, arg1, arg2, arg3, arg4);
    return;
  }
  if (!settings.paginate) {
    prepare_stdout();
    close_open_line();
    FILE *out = current_stdout();
    if (settings.sidemerge_merge_assist) putc(' ', out);
    fprintf(out, _(format), arg1, arg2, arg3 ? arg3 : "", arg4 ? arg4 : "");
    return;
  }
  char const *parts[5] = {format, arg1, arg2, arg3 ? arg3 : "", arg4 ? arg4 : ""};
  size_t lengths[5];
  size_t total = 0;
  for (int i = 0; i < 5; i++) {
    lengths[i] = strlen(parts[i]) + 1;
    total += lengths[i];
  }
  queued_message *m = static_cast<queued_message *>(xmalloc(sizeof(queued_message) + total));
  char *p = m->text;
  for (int i = 0; i < 5; i++) {
    memcpy(p, parts[i], lengths[i]);
    p += lengths[i];
  }
  m->next = nullptr;
  *msg_chain_end = m;
  msg_chain_end = &m->next;
}

void print_message_queue(void) {
  queued_message *m = msg_chain;
  // Empty the queue before printing: a fatal error while printing must not
  // print any message twice.
  msg_chain = nullptr;
  msg_chain_end = &msg_chain;
  while (m) {
    char const *arg[5];
    arg[0] = m->text;
    for (int i = 1; i < 5; i++) arg[i] = arg[i - 1] + strlen(arg[i - 1]) + 1;
    printf(_(arg[0]), arg[1], arg[2], arg[3], arg[4]);
    queued_message *next = m->next;
    free(m);
    m = next;
  }
}

void message_only_in(int side, char const *directory, char const *name) {
  if (settings.report_format == REPORT_JSON)
    print_json_only(side, directory, name);
  else
    message(N_("Only in %s: %s\n"), directory, name);
}

void perror_with_name(char const *name) {
  int e = errno;
  if (settings.report_format == REPORT_JSON) print_json_error(name, strerror(e));
  error(0, e, "%s", name);
}

void pfatal_with_name(char const *name) {
  int e = errno;
  print_message_queue();
  error(EXIT_TROUBLE, e, "%s", name);
  abort();
}

void fatal(char const *message_text) {
  print_message_queue();
  error(EXIT_TROUBLE, 0, "%s", _(message_text));
  abort();
}
