// The settings that depend on several options, settled in one place once the
// whole command line is read.
#include <sched.h>
#include <time.h>

#include <climits>
#include <clocale>

#include "lib/error.h"
#include "lib/quote.h"
#include "lib/xalloc.h"
#include "src/diff/alloc.h"
#include "src/diff/cli/options.h"
#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/output/color.h"

// Side-by-side columns. The right column starts at a tab stop near the middle
// of the width, leaving a three-column gutter; each half gets what fits.
// REQUIRES: 0 < width, t <= MAX_COLUMNS, so no sum below can overflow.
static void derive_columns(lin width, lin t) {
  lin offset = (width + t + 3) / (2 * t) * t;
  lin half = offset - 3 < width - offset ? offset - 3 : width - offset;
  settings.sidemerge_half_width = half > 0 ? half : 0;
  settings.sidemerge_column2_offset = settings.sidemerge_half_width ? offset : width;
}

static void derive_ifdef_formats(void) {
  for (int i = LINE_UNCHANGED; i <= LINE_NEW; i++)
    if (!settings.line_format[i]) settings.line_format[i] = "%l\n";
  char const *changed = settings.group_format[GROUP_CHANGED];
  if (!settings.group_format[GROUP_OLD])
    settings.group_format[GROUP_OLD] = changed ? changed : "%<";
  if (!settings.group_format[GROUP_NEW])
    settings.group_format[GROUP_NEW] = changed ? changed : "%>";
  if (!settings.group_format[GROUP_UNCHANGED]) settings.group_format[GROUP_UNCHANGED] = "%=";
  if (!changed)
    settings.group_format[GROUP_CHANGED] =
        concat(settings.group_format[GROUP_OLD], settings.group_format[GROUP_NEW], "");
}

static bool derive_no_diff_means_no_output(void) {
  switch (settings.output_style) {
    case STYLE_IFDEF: {
      char const *unchanged = settings.group_format[GROUP_UNCHANGED];
      return !*unchanged ||
             (strcmp(unchanged, "%=") == 0 && !*settings.line_format[LINE_UNCHANGED]);
    }
    case STYLE_SIDE_BY_SIDE:
      return settings.suppress_common_lines;
    default:
      return true;
  }
}

// Words are shown in unified hunks: the style follows, and another style
// given with them is a conflict. The word pattern is an extended regular
// expression, as users of word differences know it.
static void derive_word_diff(void) {
  if (settings.word_diff == WORD_DIFF_NONE) return;
  if (settings.output_style == STYLE_UNSET) {
    settings.output_style = STYLE_UNIFIED;
    if (settings.context < 3) settings.context = 3;
  } else if (settings.output_style != STYLE_UNIFIED || settings.sidemerge_merge_assist) {
    try_help(N_("conflicting output style options"), nullptr);
  }
  if (settings.word_diff == WORD_DIFF_COLOR && !settings.color_given)
    settings.color_when = COLOR_ALWAYS;
  char const *text = settings.word_regex_text;
  if (!text) return;
  reg_syntax_t saved = re_set_syntax(RE_SYNTAX_POSIX_EXTENDED);
  char const *complaint = re_compile_pattern(text, strlen(text), &settings.word_regex);
  re_set_syntax(saved);
  if (complaint) error(EXIT_TROUBLE, 0, "%s: %s", text, complaint);
  settings.word_regex.fastmap = static_cast<char *>(xmalloc(1 << CHAR_BIT));
  if (re_compile_fastmap(&settings.word_regex) != 0) xalloc_die();
}

// The statistics and JSON stand in for a style: they go with the unified
// options only (JSON takes its context from them), and print to standard
// output without colour or paginator.
static void derive_report(void) {
  report_format_value report = settings.report_format;
  if (report == REPORT_DIFFERENCES) return;
  output_style_value style = settings.output_style;
  bool unified = style == STYLE_UNSET || style == STYLE_UNIFIED;
  bool statistics = report != REPORT_JSON;
  if (!unified || command_line.show_c_function || settings.paginate ||
      settings.word_diff != WORD_DIFF_NONE ||
      (statistics && settings.brief))
    try_help(N_("conflicting output style options"), nullptr);
  if (style == STYLE_UNSET && report == REPORT_JSON) {
    settings.output_style = STYLE_UNIFIED;
    settings.context = command_line.digit_context >= 0 ? command_line.digit_context : 3;
  } else if (statistics) {
    // Counting needs no context lines.
    settings.output_style = STYLE_NORMAL;
    settings.context = 0;
  }
}

// The processors this run may use.
static int usable_processors(void) {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  int count = CPU_COUNT(&set);
  return count < 1 ? 1 : count < MAX_JOBS ? count : MAX_JOBS;
}

// The threads the walk compares pairs on. Outputs made of the whole run
// rather than pair by pair (the paginator's pages, the statistics, the
// merge-assist stream) keep to one.
static void derive_jobs(void) {
  if (settings.jobs == 0) {
    char const *value = getenv("LINEWRIGHT_JOBS");
    if (value && *value) {
      char *end;
      errno = 0;
      long n = strtol(value, &end, 10);
      if (*end == '\0' && errno == 0 && n >= 1 && value[0] >= '0' && value[0] <= '9')
        settings.jobs = n < MAX_JOBS ? static_cast<int>(n) : MAX_JOBS;
      else
        error(0, 0, _("ignoring invalid LINEWRIGHT_JOBS value '%s'"), value);
    }
    if (settings.jobs == 0) settings.jobs = usable_processors();
  }
  bool pair_by_pair =
      settings.report_format == REPORT_DIFFERENCES || settings.report_format == REPORT_JSON;
  if (settings.paginate || !pair_by_pair || settings.sidemerge_merge_assist) settings.jobs = 1;
}

void derive_settings(int argc, char **argv, int first_operand) {
  (void)argc;
  derive_word_diff();
  derive_report();
  if (settings.output_style == STYLE_UNSET) {
    if (command_line.show_c_function) {
      settings.output_style = STYLE_CONTEXT;
      if (command_line.digit_context < 0) settings.context = 3;
    } else {
      settings.output_style = STYLE_NORMAL;
    }
  }

  char const *time_locale = setlocale(LC_TIME, nullptr);
  bool c_time = time_locale && (strcmp(time_locale, "C") == 0 || strcmp(time_locale, "POSIX") == 0);
  settings.time_format = settings.output_style == STYLE_CONTEXT && c_time
                             ? "%a %b %e %T %Y"
                             : "%Y-%m-%d %H:%M:%S.%N %z";

  // A digit option can lower the 3 of -c or -u, but not an explicit count.
  lin digits = command_line.digit_context;
  if (digits >= 0 &&
      (settings.output_style == STYLE_CONTEXT || settings.output_style == STYLE_UNIFIED) &&
      (settings.context < digits || (settings.context > digits && !command_line.explicit_context)))
    settings.context = digits;

  if (settings.tabsize == 0) settings.tabsize = 8;
  if (command_line.width == 0) command_line.width = 130;
  derive_columns(static_cast<lin>(command_line.width),
                 settings.expand_tabs ? 1 : static_cast<lin>(settings.tabsize));

  if (settings.horizon_lines < settings.context) settings.horizon_lines = settings.context;

  summarize_regexp_list(&settings.function_regexp_list);
  summarize_regexp_list(&settings.ignore_regexp_list);

  if (settings.output_style == STYLE_IFDEF) derive_ifdef_formats();
  settings.no_diff_means_no_output = derive_no_diff_means_no_output();
  derive_colors();
  if (settings.report_format != REPORT_DIFFERENCES) settings.color_output = false;

  settings.files_can_be_treated_as_binary = settings.brief && !settings.ignore_blank_lines &&
                                            !settings.ignore_case && !settings.strip_trailing_cr &&
                                            !settings.ignore_regexp_list.pattern_text &&
                                            settings.ignore_white_space == WS_EXACT;

  derive_jobs();

  // The parser has moved the operands behind the options.
  settings.switch_string = option_list(argv + 1, first_operand - 1);
}

static bool is_jobs_word(char const *word) {
  return word == command_line.jobs_words[0] || word == command_line.jobs_words[1];
}

char *option_list(char **words, int count) {
  size_t size = 1;
  for (int i = 0; i < count; i++) {
    if (is_jobs_word(words[i])) continue;
    size_t word = shell_quote_buf(nullptr, 0, words[i]);
    if (word >= SIZE_MAX - size - 1) xalloc_die();
    size += 1 + word;
  }
  char *result = static_cast<char *>(xmalloc(size));
  char *p = result;
  for (int i = 0; i < count; i++) {
    if (is_jobs_word(words[i])) continue;
    *p++ = ' ';
    p += shell_quote_buf(p, size - (p - result), words[i]);
  }
  *p = '\0';
  return result;
}
