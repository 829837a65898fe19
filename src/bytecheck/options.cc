// bytecheck's command line: one loop over the options that records each
// in `settings`, the checks of skip values and of the report mode, and the
// operands.
#include <getopt.h>

#include <climits>
#include <cstdio>

#include "lib/error.h"
#include "src/bytecheck/bytecheck.h"

namespace {

// The value lies past every char, so --help cannot collide with a short option letter in the
// switch of parse_options.
enum { HELP_OPTION = CHAR_MAX + 1 };

option const long_options[] = {
    {"print-bytes", no_argument, nullptr, 'b'},
    {"print-chars", no_argument, nullptr, 'c'},
    {"ignore-initial", required_argument, nullptr, 'i'},
    {"verbose", no_argument, nullptr, 'l'},
    {"bytes", required_argument, nullptr, 'n'},
    {"silent", no_argument, nullptr, 's'},
    {"quiet", no_argument, nullptr, 's'},
    {"version", no_argument, nullptr, 'v'},
    {"help", no_argument, nullptr, HELP_OPTION},
    {nullptr, 0, nullptr, 0},
};

// -i SKIP gives both files the skip; -i SKIP1:SKIP2 one each.
void parse_ignore_initial_option(char const *arg) {
  char const *p = arg;
  // This call moves p to where the number stopped, so a ':' left there means a second skip
  // follows.
  specify_ignore_initial(0, &p, ':');
  if (*p == ':') {
    p++;
    specify_ignore_initial(1, &p, '\0');
  } else if (settings.ignore_initial[1] < settings.ignore_initial[0]) {
    // A lone SKIP only raises the second file's skip: after -i 5:20, -i 10 leaves 10 and 20.
    settings.ignore_initial[1] = settings.ignore_initial[0];
  }
}

void parse_bytes_option(char const *arg) {
  uintmax_t limit;
  // Anything but PARSE_OK is refused, so a count too large for uintmax_t is an error and is not
  // clamped.
  if (xstrtoumax(arg, nullptr, 0, &limit, valid_suffixes) != PARSE_OK)
    try_help(N_("invalid --bytes value '%s'"), arg);
  if (limit < settings.bytes) settings.bytes = limit;
}

}  // namespace

// Shared by -i and the skip operands; the larger skip for a file wins, so -i 10 with an operand of
// 4 stays 10. On return *text points where parsing stopped, hence the copy in entry for the
// message.
void specify_ignore_initial(int f, char const **text, char delimiter) {
  char const *entry = *text;
  uintmax_t value;
  int result = xstrtoumax(entry, text, 0, &value, valid_suffixes);
  // A value may stop at the delimiter ("100:2k"); positions are signed, so
  // a skip must stay below 2^63.
  bool ok = result == PARSE_OK || (result == PARSE_BAD_SUFFIX && **text == delimiter);
  if (!ok || value > static_cast<uintmax_t>(INT64_MAX))
    try_help(N_("invalid --ignore-initial value '%s'"), entry);
  if (settings.ignore_initial[f] < value) settings.ignore_initial[f] = value;
}

void specify_comparison_type(int type) {
  // MODE_FIRST_DIFFERENCE counts as no choice made yet, so repeating -l is accepted while -l with
  // -s is not.
  if (settings.comparison_type != MODE_FIRST_DIFFERENCE && settings.comparison_type != type)
    try_help(N_("options -l and -s are incompatible"), nullptr);
  settings.comparison_type = type;
}

void parse_options(int argc, char **argv) {
  int c;
  while ((c = getopt_long(argc, argv, "bci:ln:sv", long_options, nullptr)) != -1) {
    switch (c) {
      case 'b':
      case 'c':
        settings.opt_print_bytes = true;
        break;
      case 'i':
        parse_ignore_initial_option(optarg);
        break;
      case 'l':
        specify_comparison_type(MODE_EVERY_DIFFERENCE);
        break;
      case 'n':
        parse_bytes_option(optarg);
        break;
      case 's':
        specify_comparison_type(MODE_STATUS_ONLY);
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

  if (optind == argc) try_help(N_("missing operand after '%s'"), argv[argc - 1]);
  settings.file[0] = argv[optind++];
  settings.file[1] = optind < argc ? argv[optind++] : "-";
  // Unlike a lone -i SKIP, a single skip operand affects the first file only. The '\0' delimiter
  // makes "5:6" invalid here.
  for (int f = 0; f < 2 && optind < argc; f++) {
    char const *arg = argv[optind++];
    specify_ignore_initial(f, &arg, '\0');
  }
  if (optind < argc) try_help(N_("extra operand '%s'"), argv[optind]);
}
