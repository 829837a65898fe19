// The two-line file header of the context ("***" and "---") and unified
// ("---" and "+++") formats: a label verbatim, or the escaped name, a tab
// and the modification time in `time_format`, which may use %N and %z.
#include <cinttypes>
#include <climits>
#include <ctime>

#include "lib/xalloc.h"
#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/formats/format_context.h"
#include "src/diff/output/color.h"
#include "src/diff/output/output.h"

// Room for a formatted time stamp, its NUL included; a longer result falls
// back to the seconds-and-nanoseconds form.
enum { TIME_TEXT_SIZE = 43 };

// Returns FORMAT with every %N replaced by NANOSECONDS as nine digits; "%%"
// stays as it is, so "%%N" is a literal "%N". The caller frees the copy.
static char *expand_nanoseconds(char const *format, long nanoseconds) {
  size_t count = 0;
  for (char const *p = format; *p; p++)
    if (*p == '%' && p[1]) {
      if (p[1] == 'N') count++;
      p++;
    }
  char *result = static_cast<char *>(xmalloc(strlen(format) + count * 7 + 1));
  char *q = result;
  for (char const *p = format; *p; p++) {
    if (*p == '%' && p[1] == 'N') {
      q += sprintf(q, "%09ld", nanoseconds);
      p++;
    } else {
      *q++ = *p;
      if (*p == '%' && p[1]) *q++ = *++p;
    }
  }
  *q = '\0';
  return result;
}

void format_file_time(char text[TIME_TEXT_SIZE], struct timespec const *time) {
  time_t seconds = time->tv_sec;
  long nanoseconds = time->tv_nsec;
  struct tm local;
  struct tm const *tm = localtime_r(&seconds, &local);
  // The formatter adds 1900 to the year in an int; past that it would print
  // a year that wrapped around.
  if (tm && tm->tm_year <= INT_MAX - 1900) {
    char *format = expand_nanoseconds(settings.time_format, nanoseconds);
    size_t length = strftime(text, TIME_TEXT_SIZE, format, tm);
    free(format);
    if (length) return;
  }
  snprintf(text, TIME_TEXT_SIZE, "%" PRId64 ".%.9d", static_cast<int64_t>(seconds),
           static_cast<int>(nanoseconds));
}

static void print_context_label(char const *mark, input_file const *inf, char const *name,
                                char const *label) {
  FILE *out = outfile;
  start_color(out, COLOR_HEADER);
  if (label) {
    fprintf(out, "%s ", mark);
    put_text_in_color(out, COLOR_HEADER, label);
  } else {
    char text[TIME_TEXT_SIZE];
    format_file_time(text, &inf->stat.st_mtim);
    fprintf(out, "%s %s\t%s", mark, name, text);
  }
  end_color(out, COLOR_HEADER);
  putc_unlocked('\n', out);
}

void print_context_header(input_file const sides[2], bool unified) {
  char const *names[2] = {c_escape(output_name(0)), c_escape(output_name(1))};
  if (unified) {
    print_context_label("---", &sides[0], names[0], settings.file_label[0]);
    print_context_label("+++", &sides[1], names[1], settings.file_label[1]);
  } else {
    print_context_label("***", &sides[0], names[0], settings.file_label[0]);
    print_context_label("---", &sides[1], names[1], settings.file_label[1]);
  }
  for (int i = 0; i < 2; i++)
    if (names[i] != output_name(i)) free(const_cast<char *>(names[i]));
}
