// bytecheck: compare two files byte by byte. The entry point reads the
// options and operands, opens the inputs, runs the comparison and closes.
#include <getopt.h>
#include <unistd.h>

#include <climits>

#include "lib/error.h"
#include "lib/startup.h"
#include "lib/version_etc.h"
#include "src/bytecheck/bytecheck.h"

namespace {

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

char const *const authors[] = {"Mira Castellan", "Jonas Edelby", nullptr};

// -i SKIP gives both files the skip; -i SKIP1:SKIP2 one each.
void parse_ignore_initial_option(char const *arg) {
  char const *p = arg;
  specify_ignore_initial(0, &p, ':');
  if (*p == ':') {
    p++;
    specify_ignore_initial(1, &p, '\0');
  } else if (settings.ignore_initial[1] < settings.ignore_initial[0]) {
    settings.ignore_initial[1] = settings.ignore_initial[0];
  }
}

void parse_bytes_option(char const *arg) {
  uintmax_t limit;
  if (xstrtoumax(arg, nullptr, 0, &limit, valid_suffixes) != PARSE_OK)
    try_help(N_("invalid --bytes value '%s'"), arg);
  if (limit < settings.bytes) settings.bytes = limit;
}

}  // namespace

int main(int argc, char **argv) {
  program_startup(argv[0], nullptr);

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
        version_etc(stdout, "bytecheck", package_name, Version, authors);
        check_stdout();
        return EXIT_SAME;
      case HELP_OPTION:
        usage();
        check_stdout();
        return EXIT_SAME;
      default:
        try_help(nullptr, nullptr);
    }
  }

  if (optind == argc) try_help(N_("missing operand after '%s'"), argv[argc - 1]);
  settings.file[0] = argv[optind++];
  settings.file[1] = optind < argc ? argv[optind++] : "-";
  for (int f = 0; f < 2 && optind < argc; f++) {
    char const *arg = argv[optind++];
    specify_ignore_initial(f, &arg, '\0');
  }
  if (optind < argc) try_help(N_("extra operand '%s'"), argv[optind]);

  open_inputs();
  int status = bytecheck();
  close_inputs();
  if (status != EXIT_SAME && (settings.comparison_type == MODE_FIRST_DIFFERENCE ||
                              settings.comparison_type == MODE_EVERY_DIFFERENCE))
    check_stdout();
  return status;
}
