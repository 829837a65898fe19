// The settings that depend on several options, settled in one place once the
// whole command line is read, and the rules that turn the operands into the
// pairs of names that are compared.
#include <time.h>
#include <clocale>

#include "lib/error.h"
#include "lib/quote.h"
#include "lib/xalloc.h"
#include "src/diff/diff.h"
#include "src/diff/options.h"

// Side-by-side columns. The right column starts at a tab stop near the middle
// of the width, leaving a three-column gutter; each half gets what fits.
// REQUIRES: 0 < width, t <= MAX_COLUMNS, so no sum below can overflow.
static void derive_columns(lin width, lin t) {
  lin offset = (width + t + 3) / (2 * t) * t;
  lin half = offset - 3 < width - offset ? offset - 3 : width - offset;
  sidemerge_half_width = half > 0 ? half : 0;
  sidemerge_column2_offset = sidemerge_half_width ? offset : width;
}

static void derive_ifdef_formats(void) {
  for (int i = LINE_UNCHANGED; i <= LINE_NEW; i++)
    if (!line_format[i]) line_format[i] = "%l\n";
  char const *changed = group_format[GROUP_CHANGED];
  if (!group_format[GROUP_OLD]) group_format[GROUP_OLD] = changed ? changed : "%<";
  if (!group_format[GROUP_NEW]) group_format[GROUP_NEW] = changed ? changed : "%>";
  if (!group_format[GROUP_UNCHANGED]) group_format[GROUP_UNCHANGED] = "%=";
  if (!changed)
    group_format[GROUP_CHANGED] =
        concat(group_format[GROUP_OLD], group_format[GROUP_NEW], "");
}

static bool derive_no_diff_means_no_output(void) {
  switch (output_style) {
    case STYLE_IFDEF: {
      char const *unchanged = group_format[GROUP_UNCHANGED];
      return !*unchanged ||
             (strcmp(unchanged, "%=") == 0 && !*line_format[LINE_UNCHANGED]);
    }
    case STYLE_SIDE_BY_SIDE: return suppress_common_lines;
    default: return true;
  }
}

void derive_settings(int argc, char **argv, int first_operand) {
  (void)argc;
  if (output_style == STYLE_UNSET) {
    if (command_line.show_c_function) {
      output_style = STYLE_CONTEXT;
      if (command_line.digit_context < 0) context = 3;
    } else {
      output_style = STYLE_NORMAL;
    }
  }

  char const *time_locale = setlocale(LC_TIME, nullptr);
  bool c_time = time_locale &&
                (strcmp(time_locale, "C") == 0 || strcmp(time_locale, "POSIX") == 0);
  time_format = output_style == STYLE_CONTEXT && c_time ? "%a %b %e %T %Y"
                                                        : "%Y-%m-%d %H:%M:%S.%N %z";

  // A digit option can lower the 3 of -c or -u, but not an explicit count.
  lin digits = command_line.digit_context;
  if (digits >= 0 && (output_style == STYLE_CONTEXT || output_style == STYLE_UNIFIED) &&
      (context < digits || (context > digits && !command_line.explicit_context)))
    context = digits;

  if (tabsize == 0) tabsize = 8;
  if (command_line.width == 0) command_line.width = 130;
  derive_columns(static_cast<lin>(command_line.width),
                 expand_tabs ? 1 : static_cast<lin>(tabsize));

  if (horizon_lines < context) horizon_lines = context;

  summarize_regexp_list(&function_regexp_list);
  summarize_regexp_list(&ignore_regexp_list);

  if (output_style == STYLE_IFDEF) derive_ifdef_formats();
  no_diff_means_no_output = derive_no_diff_means_no_output();

  files_can_be_treated_as_binary =
      brief && !ignore_blank_lines && !ignore_case && !strip_trailing_cr &&
      !ignore_regexp_list.pattern_text && ignore_white_space == WS_EXACT;

  // The parser has moved the operands behind the options.
  switch_string = option_list(argv + 1, first_operand - 1);
}

char *option_list(char **words, int count) {
  size_t size = 1;
  for (int i = 0; i < count; i++) {
    size_t word = shell_quote_buf(nullptr, 0, words[i]);
    if (word >= SIZE_MAX - size - 1) xalloc_die();
    size += 1 + word;
  }
  char *result = static_cast<char *>(xmalloc(size));
  char *p = result;
  for (int i = 0; i < count; i++) {
    *p++ = ' ';
    p += shell_quote_buf(p, size - (p - result), words[i]);
  }
  *p = '\0';
  return result;
}

void set_mtime_to_now(struct stat *st) {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  st->st_mtim = now;
}

int compare_operands(int argc, char **argv, int first_operand) {
  char const *from_file = command_line.from_file;
  char const *to_file = command_line.to_file;
  int operands = argc - first_operand;
  if (from_file && to_file) fatal(N_("--from-file and --to-file both specified"));

  if (from_file || to_file) {
    int status = EXIT_SAME;
    for (int i = first_operand; i < argc; i++) {
      int s = from_file ? compare_files(nullptr, from_file, argv[i])
                        : compare_files(nullptr, argv[i], to_file);
      if (status < s) status = s;
    }
    return status;
  }

  if (operands < 2) try_help(N_("missing operand after '%s'"), argv[argc - 1]);
  if (operands > 2) try_help(N_("extra operand '%s'"), argv[first_operand + 2]);
  return compare_files(nullptr, argv[first_operand], argv[first_operand + 1]);
}
