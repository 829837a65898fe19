// Reading diff's command line into the run-wide settings: one loop over the
// long-option table; each case only records what it was given, and conflicts
// between values end the run at once.
#include "src/diff/cli/options.h"

#include <getopt.h>
#include <signal.h>

#include <cctype>
#include <cinttypes>
#include <climits>

#include "lib/error.h"
#include "lib/xalloc.h"
#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/output/color.h"
#include "src/diff/output/messages.h"

// Turns argv into values in two globals, settings and command_line. parse_options first runs
// prepare_settings, because the pattern lists, the regex syntax and the exclude list must be ready
// before an option uses them, and then takes one option at a time from getopt_long. Options that
// may not disagree go through specify_style, specify_value or specify_report, which accept a
// repeat of the same value, and counts go through read_count. Others overwrite what was there, so
// that the last one wins, or keep the largest value seen. The result is the index of the first
// operand.
command_line_state command_line;

// Codes of the long options that have no short form.
enum {
  // Starting above CHAR_MAX keeps these codes apart from the option characters, which share the
  // same switch. The names below count up from here, so one can be inserted anywhere except inside
  // the two format groups at the end, whose codes are turned into array indexes by subtraction.
  BINARY_OPTION = CHAR_MAX + 1,
  COLOR_OPTION,
  COLOR_MOVED_OPTION,
  COLOR_WORDS_OPTION,
  DIFF_ALGORITHM_OPTION,
  FROM_FILE_OPTION,
  HELP_OPTION,
  HORIZON_LINES_OPTION,
  IGNORE_FILE_NAME_CASE_OPTION,
  INHIBIT_HUNK_MERGE_OPTION,
  JOBS_OPTION,
  JSON_OPTION,
  LEFT_COLUMN_OPTION,
  LINE_FORMAT_OPTION,
  NO_DEREFERENCE_OPTION,
  NO_IGNORE_FILE_NAME_CASE_OPTION,
  NORMAL_OPTION,
  NUMSTAT_OPTION,
  SHORTSTAT_OPTION,
  SIDEMERGE_MERGE_ASSIST_OPTION,
  SIDEMERGE_SKIP_COMMON_ROWS_OPTION,
  STAT_OPTION,
  STRIP_TRAILING_CR_OPTION,
  SUPPRESS_BLANK_EMPTY_OPTION,
  SUPPRESS_COMMON_LINES_OPTION,
  TABSIZE_OPTION,
  TO_FILE_OPTION,
  WORD_DIFF_OPTION,
  WORD_DIFF_REGEX_OPTION,
  // The next three are in line_format_index order, the four after them in
  // group_format_index order.
  UNCHANGED_LINE_FORMAT_OPTION,
  OLD_LINE_FORMAT_OPTION,
  NEW_LINE_FORMAT_OPTION,
  UNCHANGED_GROUP_FORMAT_OPTION,
  OLD_GROUP_FORMAT_OPTION,
  NEW_GROUP_FORMAT_OPTION,
  CHANGED_GROUP_FORMAT_OPTION,
};

// A colon marks a letter that needs an argument. The digits are options of their own, so -u5 is
// read as -u followed by -5, while -U5 is one option with the argument "5".
static char const short_options[] = "0123456789abBcC:dD:eEfF:hHiI:lL:nNpPqrsS:tTuU:vwW:x:X:yZ";

// With a null flag field getopt_long returns the last field, so an entry holding a letter lands in
// the same case as the short option. An optional argument is taken only from the --name=VALUE
// form, and optarg is null without it. getopt_long also accepts unambiguous abbreviations, so a
// new name can make a shortened form that used to work ambiguous. The all-null entry ends the
// table.
static option const long_options[] = {
    {"binary", no_argument, nullptr, BINARY_OPTION},
    {"brief", no_argument, nullptr, 'q'},
    {"changed-group-format", required_argument, nullptr, CHANGED_GROUP_FORMAT_OPTION},
    {"color", optional_argument, nullptr, COLOR_OPTION},
    {"color-moved", optional_argument, nullptr, COLOR_MOVED_OPTION},
    {"color-words", optional_argument, nullptr, COLOR_WORDS_OPTION},
    {"context", optional_argument, nullptr, 'C'},
    {"diff-algorithm", required_argument, nullptr, DIFF_ALGORITHM_OPTION},
    {"ed", no_argument, nullptr, 'e'},
    {"exclude", required_argument, nullptr, 'x'},
    {"exclude-from", required_argument, nullptr, 'X'},
    {"expand-tabs", no_argument, nullptr, 't'},
    {"forward-ed", no_argument, nullptr, 'f'},
    {"from-file", required_argument, nullptr, FROM_FILE_OPTION},
    {"help", no_argument, nullptr, HELP_OPTION},
    {"horizon-lines", required_argument, nullptr, HORIZON_LINES_OPTION},
    {"ifdef", required_argument, nullptr, 'D'},
    {"ignore-all-space", no_argument, nullptr, 'w'},
    {"ignore-blank-lines", no_argument, nullptr, 'B'},
    {"ignore-case", no_argument, nullptr, 'i'},
    {"ignore-file-name-case", no_argument, nullptr, IGNORE_FILE_NAME_CASE_OPTION},
    {"ignore-matching-lines", required_argument, nullptr, 'I'},
    {"ignore-space-change", no_argument, nullptr, 'b'},
    {"ignore-tab-expansion", no_argument, nullptr, 'E'},
    {"ignore-trailing-space", no_argument, nullptr, 'Z'},
    {"inhibit-hunk-merge", no_argument, nullptr, INHIBIT_HUNK_MERGE_OPTION},
    {"initial-tab", no_argument, nullptr, 'T'},
    {"jobs", required_argument, nullptr, JOBS_OPTION},
    {"json", no_argument, nullptr, JSON_OPTION},
    {"label", required_argument, nullptr, 'L'},
    {"left-column", no_argument, nullptr, LEFT_COLUMN_OPTION},
    {"line-format", required_argument, nullptr, LINE_FORMAT_OPTION},
    {"minimal", no_argument, nullptr, 'd'},
    {"new-file", no_argument, nullptr, 'N'},
    {"new-group-format", required_argument, nullptr, NEW_GROUP_FORMAT_OPTION},
    {"new-line-format", required_argument, nullptr, NEW_LINE_FORMAT_OPTION},
    {"no-dereference", no_argument, nullptr, NO_DEREFERENCE_OPTION},
    {"no-ignore-file-name-case", no_argument, nullptr, NO_IGNORE_FILE_NAME_CASE_OPTION},
    {"normal", no_argument, nullptr, NORMAL_OPTION},
    {"numstat", no_argument, nullptr, NUMSTAT_OPTION},
    {"old-group-format", required_argument, nullptr, OLD_GROUP_FORMAT_OPTION},
    {"old-line-format", required_argument, nullptr, OLD_LINE_FORMAT_OPTION},
    {"paginate", no_argument, nullptr, 'l'},
    {"rcs", no_argument, nullptr, 'n'},
    {"recursive", no_argument, nullptr, 'r'},
    {"report-identical-files", no_argument, nullptr, 's'},
    {"shortstat", no_argument, nullptr, SHORTSTAT_OPTION},
    {"show-c-function", no_argument, nullptr, 'p'},
    {"show-function-line", required_argument, nullptr, 'F'},
    {"side-by-side", no_argument, nullptr, 'y'},
    {"sidemerge-merge-assist", no_argument, nullptr, SIDEMERGE_MERGE_ASSIST_OPTION},
    {"sidemerge-skip-common-rows", no_argument, nullptr, SIDEMERGE_SKIP_COMMON_ROWS_OPTION},
    {"speed-large-files", no_argument, nullptr, 'H'},
    {"starting-file", required_argument, nullptr, 'S'},
    {"stat", optional_argument, nullptr, STAT_OPTION},
    {"strip-trailing-cr", no_argument, nullptr, STRIP_TRAILING_CR_OPTION},
    {"suppress-blank-empty", no_argument, nullptr, SUPPRESS_BLANK_EMPTY_OPTION},
    {"suppress-common-lines", no_argument, nullptr, SUPPRESS_COMMON_LINES_OPTION},
    {"tabsize", required_argument, nullptr, TABSIZE_OPTION},
    {"text", no_argument, nullptr, 'a'},
    {"to-file", required_argument, nullptr, TO_FILE_OPTION},
    {"unchanged-group-format", required_argument, nullptr, UNCHANGED_GROUP_FORMAT_OPTION},
    {"unchanged-line-format", required_argument, nullptr, UNCHANGED_LINE_FORMAT_OPTION},
    {"unidirectional-new-file", no_argument, nullptr, 'P'},
    {"unified", optional_argument, nullptr, 'U'},
    {"version", no_argument, nullptr, 'v'},
    {"width", required_argument, nullptr, 'W'},
    {"word-diff", optional_argument, nullptr, WORD_DIFF_OPTION},
    {"word-diff-regex", required_argument, nullptr, WORD_DIFF_REGEX_OPTION},
    {nullptr, 0, nullptr, 0},
};

// Indexed like settings.line_format, so that a conflict message names the option the user typed.
static char const *const line_format_option[] = {"--unchanged-line-format", "--old-line-format",
                                                 "--new-line-format"};
// The same for settings.group_format, which has a fourth entry for changed groups.
static char const *const group_format_option[] = {"--unchanged-group-format", "--old-group-format",
                                                  "--new-group-format", "--changed-group-format"};

// STYLE_UNSET means that no style was chosen yet. Repeating a style is fine, so -u -U 5 passes,
// while -u -c ends the run in try_help.
void specify_style(output_style_value style) {
  if (settings.output_style != STYLE_UNSET && settings.output_style != style)
    try_help(N_("conflicting output style options"), nullptr);
  settings.output_style = style;
}

// Compares the texts, not the pointers, so giving an option twice with equal values is accepted.
// Only the pointer is stored: VALUE has to stay allocated and unchanged for as long as the slot is
// used, which holds for words of argv.
void specify_value(char const **slot, char const *value, char const *option_name) {
  if (*slot && strcmp(*slot, value) != 0) {
    // With status 0 error only prints; it is try_help that ends the run, so the slot is not
    // overwritten after a conflict.
    error(0, 0, _("conflicting %s option value '%s'"), option_name, value);
    try_help(nullptr, nullptr);
  }
  *slot = value;
}

// Looks at the setting as it is at this moment, so --ignore-file-name-case affects only the -x and
// -X options that come after it on the command line. Patterns added earlier keep the flags they
// were given.
int exclude_options(void) {
  return PAT_WILDCARDS | (settings.ignore_file_name_case ? FNM_CASEFOLD : 0);
}

// Reads ARG as an unsigned decimal number into *VALUE (UINTMAX_MAX when it
// is larger). False unless ARG is digits only, after optional white space
// and plus sign: the conversion would wrap a minus sign into a huge count.
static bool read_count(char const *arg, uintmax_t *value) {
  // This pointer serves only to find the sign; the conversion starts at arg again and skips the
  // white space itself. The cast matters because isspace is undefined for negative char values.
  char const *p = arg;
  while (isspace(static_cast<unsigned char>(*p))) p++;
  if (*p == '-') return false;
  char *end;
  // strtoumax sets errno on overflow but does not clear it on success. A leftover ERANGE would
  // turn a valid number into UINTMAX_MAX.
  errno = 0;
  uintmax_t v = strtoumax(arg, &end, 10);
  // The first test catches text without any digits, such as an empty argument, and the second
  // catches trailing characters, as in "3x". In both cases *VALUE stays untouched.
  if (end == arg || *end) return false;
  *value = errno == ERANGE ? UINTMAX_MAX : v;
  return true;
}

// Clamps before converting, because a count above INT64_MAX would not fit the signed type; the
// UINTMAX_MAX that read_count gives for huge input becomes INT64_MAX.
static lin capped_lines(uintmax_t value) {
  return value > static_cast<uintmax_t>(INT64_MAX) ? INT64_MAX : static_cast<lin>(value);
}

// A width or tab size: positive and at most MAX_COLUMNS, else the usage
// error REASON naming ARG.
static uint64_t read_columns(char const *arg, char const *reason) {
  uintmax_t v;
  // The order of the tests matters: v has no value unless read_count succeeded. Refusing 0 also
  // lets the callers use 0 for "not given".
  if (!read_count(arg, &v) || v == 0 || v > static_cast<uintmax_t>(MAX_COLUMNS))
    try_help(reason, arg);
  return v;
}

// --diff-algorithm=NAME, in diff_algorithm_value order.
static char const *const algorithm_names[] = {"myers", "minimal", "patience", "histogram"};

// The position in algorithm_names is the enum value, so "patience" gives 2, and reordering one
// list without the other would select the wrong algorithm. The match is exact, without
// abbreviations. There is no return after the loop because try_help does not come back.
static diff_algorithm_value read_diff_algorithm(char const *arg) {
  for (size_t i = 0; i < sizeof algorithm_names / sizeof *algorithm_names; i++)
    if (strcmp(arg, algorithm_names[i]) == 0) return static_cast<diff_algorithm_value>(i);
  error(0, 0, _("invalid argument '%s' for '%s'"), arg, "--diff-algorithm");
  fprintf(stderr, "%s\n", _("Valid arguments are:"));
  for (char const *name : algorithm_names) fprintf(stderr, "  - '%s'\n", name);
  try_help(nullptr, nullptr);
}

// One report in place of the differences; a second, different one conflicts.
static void specify_report(report_format_value report) {
  // REPORT_DIFFERENCES doubles as "nothing chosen yet". The report is kept apart from
  // output_style, so --stat --json conflicts here but -u --stat does not.
  if (settings.report_format != REPORT_DIFFERENCES && settings.report_format != report)
    try_help(N_("conflicting output style options"), nullptr);
  settings.report_format = report;
}

// --stat=WIDTH[,NAME-WIDTH]: positive column counts.
static void read_stat_widths(char const *arg) {
  // A bare --stat leaves both widths as they were.
  if (!arg) return;
  char const *comma = strchr(arg, ',');
  size_t length = comma ? static_cast<size_t>(comma - arg) : strlen(arg);
  // Works on a copy because cutting at the comma writes a NUL, and the words of argv should stay
  // whole. For "80,40" length is 2, the copy becomes "80", and "40" is read from the original
  // after the comma. An empty part, as in "80," or ",40", has no digits and is a usage error, and
  // so is a third number.
  char *width = xstrdup(arg);
  width[length] = '\0';
  settings.stat_width = static_cast<lin>(read_columns(width, N_("invalid width '%s'")));
  free(width);
  if (comma)
    settings.stat_name_width = static_cast<lin>(read_columns(comma + 1, N_("invalid width '%s'")));
}

// -0 ... -9: digits given one after another build one decimal number,
// saturating at the largest line count.
static void add_context_digit(int c) {
  lin digit = c - '0';
  lin v = command_line.digit_context;
  // Only a digit read directly before continues the number: -1 -2 gives 12 just as -12 does, but
  // -1 -u -2 starts again and gives 2. The first digit also comes this way, so the initial -1 is
  // never multiplied. The next test compares with INT64_MAX / 10 before multiplying, so that the
  // product cannot overflow; once saturated, the value stays at INT64_MAX for further digits.
  if (!(command_line.previous_option >= '0' && command_line.previous_option <= '9'))
    v = digit;
  else if (v > INT64_MAX / 10 || v * 10 > INT64_MAX - digit)
    v = INT64_MAX;
  else
    v = v * 10 + digit;
  command_line.digit_context = v;
}

// -D NAME: the four group formats of an #ifdef-merged file.
static void specify_ifdef_formats(char const *name) {
  // The three %c conversions write the NUL bytes that separate the formats.
  char const *pattern =
      _("%%=%c#ifndef %s\n%%<#endif /* ! %s */\n%c#ifdef %s\n%%>#endif /* %s */\n"
        "%c#ifndef %s\n%%<#else /* %s */\n%%>#endif /* %s */\n");
  // A first pass with no buffer only measures. Its arguments must be the same as in the second
  // call below and follow the pattern: three zeros for %c and seven names for %s. The returned
  // length includes the three embedded NULs.
  int length = snprintf(nullptr, 0, pattern, 0, name, name, 0, name, name, 0, name, name, name);
  if (length < 0) xalloc_die();
  // The extra byte holds the final NUL, which ends the fourth format.
  size_t size = static_cast<size_t>(length) + 1;
  char *formats = static_cast<char *>(xmalloc(size));
  snprintf(formats, size, pattern, 0, name, name, 0, name, name, 0, name, name, name);
  char const *p = formats;
  // Each step jumps over one string and its NUL, so the formats must stand in the pattern in index
  // order: unchanged, old, new, changed. The first is just "%=", so the second begins three bytes
  // into the buffer. The slots point into this one allocation, which is why it is not freed here.
  // A second -D with the same name builds equal texts and passes; another name is a conflict.
  for (int i = GROUP_UNCHANGED; i <= GROUP_CHANGED; i++) {
    specify_value(&settings.group_format[i], p, "-D");
    p += strlen(p) + 1;
  }
}

// The index of ARG in NAMES (COUNT of them); a usage error naming OPTION
// and listing the names when it is none of them.
static int read_choice(char const *arg, char const *const *names, int count, char const *option) {
  // The callers cast this index to an enum, so NAMES must be in the order of that enum and COUNT
  // must match its length.
  for (int i = 0; i < count; i++)
    if (strcmp(arg, names[i]) == 0) return i;
  error(0, 0, _("invalid argument '%s' for '%s'"), arg, option);
  fprintf(stderr, "%s\n", _("Valid arguments are:"));
  for (int i = 0; i < count; i++) fprintf(stderr, "  - '%s'\n", names[i]);
  try_help(nullptr, nullptr);
}

// In color_moved_mode order.
static char const *const color_moved_names[] = {"no", "plain", "zebra", "dimmed-zebra"};

// In word_diff_mode order.
static char const *const word_diff_names[] = {"none", "plain", "porcelain", "color"};

// The start-up that belongs to diff alone.
static void prepare_settings(void) {
  // add_regexp and summarize_regexp_list compile through these pointers, so they must be set
  // before the first -F, -p or -I is read.
  settings.function_regexp_list.compiled = &settings.function_regexp;
  settings.ignore_regexp_list.compiled = &settings.ignore_regexp;
  // The syntax is global state that re_compile_pattern reads, so it has to be set before any
  // pattern is compiled. Without RE_NO_BK_VBAR, alternation is written \|, which is what
  // add_regexp puts between patterns. RE_CHAR_CLASSES is needed for the [:alpha:] in the pattern
  // of -p.
  re_set_syntax(RE_BK_PLUS_QM | RE_CHAR_CLASSES | RE_HAT_LISTS_NOT_NEWLINE | RE_INTERVALS |
                RE_NEWLINE_ALT | RE_NO_POSIX_BACKTRACKING);
  settings.excluded = new_exclude();
  // The values follow the member order of command_line_state. The two -1 values say that no option
  // and no digit has been read; a width of 0 and the null pointers mean "not given".
  command_line = command_line_state{-1, -1, false, false, 0, nullptr, nullptr, {nullptr, nullptr}};
}

int parse_options(int argc, char **argv) {
  prepare_settings();
  int c;
  // The loop ends at -1, when the options run out or after "--". GNU getopt_long moves operands
  // behind the options as it goes, unless POSIXLY_CORRECT is set, so options may also follow file
  // names.
  while ((c = getopt_long(argc, argv, short_options, long_options, nullptr)) != -1) {
    switch (c) {
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        add_context_digit(c);
        break;
      case 'a':
        settings.text = true;
        break;
      case 'b':
        // Only ever raises the mode, so -b after -w does not weaken it.
        if (settings.ignore_white_space < WS_CHANGE) settings.ignore_white_space = WS_CHANGE;
        break;
      case 'B':
        settings.ignore_blank_lines = true;
        break;
      case 'c':
      case 'u':
        specify_style(c == 'u' ? STYLE_UNIFIED : STYLE_CONTEXT);
        // Raises the context to 3 but never lowers it: -U 5 -u keeps 5. Unlike -C and -U, these
        // two do not set explicit_context.
        if (settings.context < 3) settings.context = 3;
        break;
      case 'C':
      case 'U': {
        // The 3 remains when --context or --unified comes without =NUM and optarg is null.
        uintmax_t v = 3;
        if (optarg && !read_count(optarg, &v)) try_help(N_("invalid context length '%s'"), optarg);
        specify_style(c == 'U' ? STYLE_UNIFIED : STYLE_CONTEXT);
        lin lines = capped_lines(v);
        // The largest request wins whatever the order: -U 2 -U 7 -U 4 leaves 7.
        if (settings.context < lines) settings.context = lines;
        command_line.explicit_context = true;
        break;
      }
      case 'd':
        settings.minimal = true;
        break;
      case 'D':
        specify_style(STYLE_IFDEF);
        specify_ifdef_formats(optarg);
        break;
      case 'e':
        specify_style(STYLE_ED);
        break;
      case 'E':
        // OR-ing the bit in keeps what an earlier -Z set, so the two add up. Once -b or -w was
        // given, this changes nothing.
        if (settings.ignore_white_space < WS_CHANGE)
          settings.ignore_white_space =
              white_space_mode(settings.ignore_white_space | WS_TAB_EXPANSION);
        break;
      case 'f':
        specify_style(STYLE_FORWARD_ED);
        break;
      case 'F':
        // A pattern that does not compile is reported and dropped by add_regexp, and the option
        // loop goes on.
        add_regexp(&settings.function_regexp_list, optarg);
        break;
      case 'h':
        // Accepted without changing any setting, as are --binary and --inhibit-hunk-merge below.
        break;
      case 'H':
        settings.speed_large_files = true;
        break;
      case 'i':
        settings.ignore_case = true;
        break;
      case 'I':
        add_regexp(&settings.ignore_regexp_list, optarg);
        break;
      case 'l':
        settings.paginate = true;
        // The paginator is a child that must be waited for.
        signal(SIGCHLD, SIG_DFL);
        break;
      case 'L':
        // The first label goes to the first file and the second to the second. A third is fatal
        // even if it repeats an earlier text, since no comparison is made here.
        if (!settings.file_label[0])
          settings.file_label[0] = optarg;
        else if (!settings.file_label[1])
          settings.file_label[1] = optarg;
        else
          fatal(N_("too many file label options"));
        break;
      case 'n':
        specify_style(STYLE_RCS);
        break;
      case 'N':
        settings.new_file = true;
        break;
      case 'p':
        command_line.show_c_function = true;
        // This joins the same list as the -F patterns, so with both options a line matching either
        // one counts. It matches lines that begin with a letter, '$' or '_'.
        add_regexp(&settings.function_regexp_list, "^[[:alpha:]$_]");
        break;
      case 'P':
        settings.unidirectional_new_file = true;
        break;
      case 'q':
        settings.brief = true;
        break;
      case 'r':
        settings.recursive = true;
        break;
      case 's':
        settings.report_identical_files = true;
        break;
      case 'S':
        specify_value(&settings.starting_file, optarg, "-S");
        break;
      case 't':
        settings.expand_tabs = true;
        break;
      case 'T':
        settings.initial_tab = true;
        break;
      case 'v':
        // Options are handled strictly in order, so an error in an earlier one ends the run before
        // the version is printed, and later ones are not read at all.
        print_version();
        check_stdout();
        exit(EXIT_SUCCESS);
      case 'w':
        settings.ignore_white_space = WS_ALL;
        break;
      case 'W': {
        uint64_t w = read_columns(optarg, N_("invalid width '%s'"));
        // The width can be tested as a flag because read_columns never returns 0. Repeating the
        // same width is accepted.
        if (command_line.width && command_line.width != w) fatal(N_("conflicting width options"));
        command_line.width = w;
        break;
      }
      case 'x':
        add_exclude(settings.excluded, optarg, exclude_options());
        break;
      case 'X':
        // The file holds one pattern per line, and each is added with the flags in force now, as
        // for -x.
        if (add_exclude_file(add_exclude, settings.excluded, optarg, exclude_options(), '\n') != 0)
          pfatal_with_name(optarg);
        break;
      case 'y':
        specify_style(STYLE_SIDE_BY_SIDE);
        break;
      case 'Z':
        if (settings.ignore_white_space < WS_CHANGE)
          settings.ignore_white_space = white_space_mode(settings.ignore_white_space | WS_TRAILING);
        break;
      case BINARY_OPTION:
        break;
      case COLOR_OPTION:
        // optarg is null for a bare --color. In "--color always" the second word is not the
        // argument but an operand.
        settings.color_when = read_color_when(optarg);
        settings.color_given = true;
        break;
      case COLOR_MOVED_OPTION:
        // The count 4 must follow the length of color_moved_names. Nothing checks for conflicts,
        // so the last --color-moved wins.
        settings.color_moved =
            optarg ? color_moved_mode(read_choice(optarg, color_moved_names, 4, "--color-moved"))
                   : MOVED_ZEBRA;
        break;
      case COLOR_WORDS_OPTION:
        // Shares its setting with --word-diff, so the later of the two decides the mode. Without
        // =RE, an expression given earlier stays in force.
        settings.word_diff = WORD_DIFF_COLOR;
        if (optarg) settings.word_regex_text = optarg;
        break;
      case WORD_DIFF_OPTION:
        settings.word_diff =
            optarg ? word_diff_mode(read_choice(optarg, word_diff_names, 4, "--word-diff"))
                   : WORD_DIFF_PLAIN;
        break;
      case WORD_DIFF_REGEX_OPTION:
        settings.word_regex_text = optarg;
        break;
      case DIFF_ALGORITHM_OPTION:
        settings.diff_algorithm = read_diff_algorithm(optarg);
        break;
      case FROM_FILE_OPTION:
        specify_value(&command_line.from_file, optarg, "--from-file");
        break;
      case HELP_OPTION:
        usage();
        check_stdout();
        exit(EXIT_SUCCESS);
      case HORIZON_LINES_OPTION: {
        uintmax_t v;
        if (!read_count(optarg, &v)) try_help(N_("invalid horizon length '%s'"), optarg);
        lin lines = capped_lines(v);
        // As with the context, the largest value given is kept.
        if (settings.horizon_lines < lines) settings.horizon_lines = lines;
        break;
      }
      case IGNORE_FILE_NAME_CASE_OPTION:
        settings.ignore_file_name_case = true;
        break;
      case NO_IGNORE_FILE_NAME_CASE_OPTION:
        settings.ignore_file_name_case = false;
        break;
      case INHIBIT_HUNK_MERGE_OPTION:
        break;
      case JOBS_OPTION: {
        uintmax_t v;
        if (!read_count(optarg, &v) || v == 0) try_help(N_("invalid number of jobs '%s'"), optarg);
        // Capping before the cast keeps a huge number from being cut down to an arbitrary int.
        settings.jobs = v < MAX_JOBS ? static_cast<int>(v) : MAX_JOBS;
        // The thread count changes nothing in the output, so the headers
        // of a walk leave it out.
        command_line.jobs_words[0] = argv[optind - 1];
        // Tells the two spellings apart. For "--jobs 4" optarg is the start of the last word read,
        // so the option itself is the word before it; for "--jobs=4" optarg points inside that
        // word and there is no second one.
        if (optarg == argv[optind - 1]) command_line.jobs_words[1] = argv[optind - 2];
        break;
      }
      case JSON_OPTION:
        specify_report(REPORT_JSON);
        break;
      case NUMSTAT_OPTION:
        specify_report(REPORT_NUMSTAT);
        break;
      case SHORTSTAT_OPTION:
        specify_report(REPORT_SHORTSTAT);
        break;
      case STAT_OPTION:
        specify_report(REPORT_STAT);
        read_stat_widths(optarg);
        break;
      case LEFT_COLUMN_OPTION:
        settings.left_column = true;
        break;
      case LINE_FORMAT_OPTION:
        specify_style(STYLE_IFDEF);
        // Fills all three slots through specify_value, so a different --old-line-format given
        // earlier is a conflict and not an exception to the general format.
        for (int i = LINE_UNCHANGED; i <= LINE_NEW; i++)
          specify_value(&settings.line_format[i], optarg, "--line-format");
        break;
      case UNCHANGED_LINE_FORMAT_OPTION:
      case OLD_LINE_FORMAT_OPTION:
      case NEW_LINE_FORMAT_OPTION: {
        // The codes are consecutive, so the difference is the line index: 0 for unchanged, 1 for
        // old, 2 for new.
        int i = c - UNCHANGED_LINE_FORMAT_OPTION;
        specify_style(STYLE_IFDEF);
        specify_value(&settings.line_format[i], optarg, line_format_option[i]);
        break;
      }
      case UNCHANGED_GROUP_FORMAT_OPTION:
      case OLD_GROUP_FORMAT_OPTION:
      case NEW_GROUP_FORMAT_OPTION:
      case CHANGED_GROUP_FORMAT_OPTION: {
        // The same subtraction with four codes; --changed-group-format gives 3.
        int i = c - UNCHANGED_GROUP_FORMAT_OPTION;
        specify_style(STYLE_IFDEF);
        specify_value(&settings.group_format[i], optarg, group_format_option[i]);
        break;
      }
      case NO_DEREFERENCE_OPTION:
        settings.no_dereference_symlinks = true;
        break;
      case NORMAL_OPTION:
        specify_style(STYLE_NORMAL);
        break;
      case SIDEMERGE_MERGE_ASSIST_OPTION:
        // Chooses the side-by-side style by itself and so conflicts with, say, -u. The option
        // after it only sets its flag and leaves the style alone.
        specify_style(STYLE_SIDE_BY_SIDE);
        settings.sidemerge_merge_assist = true;
        break;
      case SIDEMERGE_SKIP_COMMON_ROWS_OPTION:
        settings.sidemerge_skip_common_rows = true;
        break;
      case STRIP_TRAILING_CR_OPTION:
        settings.strip_trailing_cr = true;
        break;
      case SUPPRESS_BLANK_EMPTY_OPTION:
        settings.suppress_blank_empty = true;
        break;
      case SUPPRESS_COMMON_LINES_OPTION:
        settings.suppress_common_lines = true;
        break;
      case TABSIZE_OPTION: {
        uint64_t t = read_columns(optarg, N_("invalid tabsize '%s'"));
        // Here too 0 stands for "not given", and only a different second value is fatal.
        if (settings.tabsize && settings.tabsize != t) fatal(N_("conflicting tabsize options"));
        settings.tabsize = t;
        break;
      }
      case TO_FILE_OPTION:
        specify_value(&command_line.to_file, optarg, "--to-file");
        break;
      default:
        // The parser has already said what is wrong.
        try_help(nullptr, nullptr);
    }
    // Every case that stays in the loop must leave the switch with break to get here. Skipping
    // this line would make add_context_digit join digits that another option separates.
    command_line.previous_option = c;
  }
  return optind;
}
