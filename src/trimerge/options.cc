// trimerge's command line: one loop that records each option in
// `settings`, then the derived output mode, the conflicts between options,
// the operands and the roles of the three files, settled in that order.
#include <getopt.h>
#include <sys/stat.h>

#include <climits>

#include "lib/beside_self.h"
#include "lib/error.h"
#include "src/trimerge/settings.h"
#include "src/trimerge/trimerge.h"

namespace {

enum {
  DIFF_PROGRAM_OPTION = CHAR_MAX + 1,
  HELP_OPTION,
  STRIP_TRAILING_CR_OPTION,
  CONFLICT_STYLE_OPTION,
  MARKER_SIZE_OPTION,
  OURS_OPTION,
  THEIRS_OPTION,
  UNION_OPTION,
  OUTPUT_OPTION,
};

option const long_options[] = {
    {"conflict-style", required_argument, nullptr, CONFLICT_STYLE_OPTION},
    {"diff-program", required_argument, nullptr, DIFF_PROGRAM_OPTION},
    {"easy-only", no_argument, nullptr, '3'},
    {"ed", no_argument, nullptr, 'e'},
    {"help", no_argument, nullptr, HELP_OPTION},
    {"initial-tab", no_argument, nullptr, 'T'},
    {"label", required_argument, nullptr, 'L'},
    {"marker-size", required_argument, nullptr, MARKER_SIZE_OPTION},
    {"merge", no_argument, nullptr, 'm'},
    {"ours", no_argument, nullptr, OURS_OPTION},
    {"output", required_argument, nullptr, OUTPUT_OPTION},
    {"overlap-only", no_argument, nullptr, 'x'},
    {"show-all", no_argument, nullptr, 'A'},
    {"show-overlap", no_argument, nullptr, 'E'},
    {"strip-trailing-cr", no_argument, nullptr, STRIP_TRAILING_CR_OPTION},
    {"text", no_argument, nullptr, 'a'},
    {"theirs", no_argument, nullptr, THEIRS_OPTION},
    {"union", no_argument, nullptr, UNION_OPTION},
    {"version", no_argument, nullptr, 'v'},
    {nullptr, 0, nullptr, 0},
};

conflict_style parse_conflict_style(char const *arg) {
  if (strcmp(arg, "merge") == 0) return CONFLICT_MERGE;
  if (strcmp(arg, "base") == 0) return CONFLICT_BASE;
  if (strcmp(arg, "narrow-base") == 0) return CONFLICT_NARROW_BASE;
  try_help(N_("invalid conflict style '%s'"), arg);
}

int parse_marker_size(char const *arg) {
  int size = 0;
  for (char const *p = arg; *p; p++) {
    if (*p < '0' || *p > '9' || size > MAX_MARKER_SIZE) {
      size = 0;
      break;
    }
    size = size * 10 + (*p - '0');
  }
  if (size < 1 || size > MAX_MARKER_SIZE) try_help(N_("invalid marker size '%s'"), arg);
  return size;
}

}  // namespace

// A name that cannot be examined is reported later, by the operand checks.
bool read_only_once(char const *operand) {
  if (strcmp(operand, "-") == 0) return true;
  struct stat st;
  return stat(operand, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode));
}

void parse_options(int argc, char **argv, char const *operands[3]) {
  // Every occurrence of a style option counts, so "-e -e" is refused too.
  int style_count = 0;
  int label_count = 0;
  bool finalwrite_given = false;
  // The options that only the merged file knows.
  bool merge_only_given = false;
  int resolution_count = 0;
  // The option parser permutes ARGV; a missing operand is reported after
  // the last argument as the user wrote it.
  char const *last_argument = argv[argc - 1];
  int c;
  while ((c = getopt_long(argc, argv, "aeimvx3AEL:TX", long_options, nullptr)) != -1) {
    switch (c) {
      case 'a':
        settings.text = true;
        break;
      case 'A':
        settings.show_2nd = true;
        settings.flagging = true;
        style_count++;
        break;
      case 'x':
        settings.overlap_only = true;
        style_count++;
        break;
      case '3':
        settings.simple_only = true;
        style_count++;
        break;
      case 'i':
        finalwrite_given = true;
        break;
      case 'm':
        settings.merge = true;
        break;
      case 'X':
        settings.overlap_only = true;
        settings.flagging = true;
        style_count++;
        break;
      case 'E':
        settings.flagging = true;
        style_count++;
        break;
      case 'e':
        style_count++;
        break;
      case 'T':
        settings.initial_tab = true;
        break;
      case STRIP_TRAILING_CR_OPTION:
        settings.strip_trailing_cr = true;
        break;
      case CONFLICT_STYLE_OPTION:
        settings.style = parse_conflict_style(optarg);
        merge_only_given = true;
        break;
      case MARKER_SIZE_OPTION:
        settings.marker_size = parse_marker_size(optarg);
        merge_only_given = true;
        break;
      case OURS_OPTION:
      case THEIRS_OPTION:
      case UNION_OPTION: {
        conflict_resolution r = c == OURS_OPTION     ? RESOLVE_OURS
                                : c == THEIRS_OPTION ? RESOLVE_THEIRS
                                                     : RESOLVE_UNION;
        resolution_count += settings.resolution != r;
        settings.resolution = r;
        merge_only_given = true;
        break;
      }
      case OUTPUT_OPTION:
        settings.output_file = optarg;
        merge_only_given = true;
        break;
      case DIFF_PROGRAM_OPTION:
        settings.diff_program = settings.diff_path = optarg;
        break;
      case 'L':
        if (label_count == 3) try_help(N_("too many file label options"), nullptr);
        settings.labels[label_count++] = optarg;
        break;
      case 'v':
        print_version();
        check_stdout();
        exit(EXIT_SAME);
      case HELP_OPTION:
        usage();
        check_stdout();
        exit(EXIT_SAME);
      default:
        try_help(nullptr, nullptr);
    }
  }

  // This suite's diff, installed beside trimerge, answers rather than
  // whichever comes first on the search path.
  if (!settings.diff_path) settings.diff_path = program_beside_self(settings.diff_program);
  settings.edscript = style_count != 0 && !settings.merge;
  settings.finalwrite = finalwrite_given;
  if (merge_only_given && !settings.merge)
    try_help(N_("--conflict-style, --marker-size, --ours, --theirs, --union and --output "
                "need --merge"),
             nullptr);
  // A resolution merges as a merge driver does: identical changes are no
  // conflict.
  if (settings.resolution != RESOLVE_NONE && settings.style == CONFLICT_CLASSIC)
    settings.style = CONFLICT_MERGE;
  // Plain -m merges as -m -A would.
  if (settings.merge && style_count == 0) {
    settings.show_2nd = settings.style == CONFLICT_CLASSIC;
    settings.flagging = true;
  }
  // Labels appear only inside conflict brackets, so they need a style that
  // writes brackets.
  if (style_count > 1 || (finalwrite_given && settings.merge) ||
      (label_count != 0 && !settings.flagging) ||
      (settings.style != CONFLICT_CLASSIC && style_count != 0) || resolution_count > 1)
    try_help(N_("incompatible options"), nullptr);

  if (argc - optind != 3) {
    if (argc - optind < 3) try_help(N_("missing operand after '%s'"), last_argument);
    try_help(N_("extra operand '%s'"), argv[optind + 3]);
  }
  for (int i = 0; i < 3; i++) {
    operands[i] = argv[optind + i];
    if (!settings.labels[i]) settings.labels[i] = operands[i];
  }
}

void choose_roles(char const *const operands[3], int role_of_operand[3], int operand_of_role[3]) {
  int dashes = 0;
  for (int i = 0; i < 3; i++) dashes += strcmp(operands[i], "-") == 0;
  if (dashes > 1) fatal(N_("'-' specified for more than one input file"));

  // Both diff runs read the common file, so it must be one that can be
  // read twice: the second run would find a pipe already drained and
  // compare against an empty file.
  int common = settings.edscript || settings.merge ? OPERAND_OLDER : OPERAND_YOURS;
  if (read_only_once(operands[common])) {
    common = OPERAND_OLDER + OPERAND_YOURS - common;
    if (read_only_once(operands[common]))
      error(EXIT_TROUBLE, 0, _("%s and %s: OLDFILE and YOURFILE cannot both be pipes"),
            operands[OPERAND_OLDER], operands[OPERAND_YOURS]);
  }
  role_of_operand[OPERAND_MINE] = FILE0;
  role_of_operand[common] = FILEC;
  role_of_operand[OPERAND_OLDER + OPERAND_YOURS - common] = FILE1;
  for (int i = 0; i < 3; i++) operand_of_role[role_of_operand[i]] = i;
}
