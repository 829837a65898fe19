// sidemerge's command line: its own options go into settings, the rest are
// translated into arguments of the diff command, in command-line order.
#include <getopt.h>

#include <climits>

#include "lib/beside_self.h"
#include "lib/error.h"
#include "lib/system.h"
#include "lib/xalloc.h"
#include "src/sidemerge/help.h"
#include "src/sidemerge/options.h"
#include "src/sidemerge/settings.h"

// Sorts the command line into settings and the argument vector diff is started with. The calls
// have a fixed order: main first stores the program name in slot 0, parse_options then appends
// options and may replace that slot, and main last adds the mode, the operands and the closing
// null. Only pointers are stored, so the strings must outlive the vector.
arg_vector diffargv;

void diffarg(char const *arg) {
  // Also true for the empty vector (0 == 0), so the first call allocates 16 slots and the 17th
  // argument grows them to 32. Growth can move the array, so a pointer into items must not be kept
  // across a call.
  if (diffargv.count == diffargv.capacity) {
    // A capacity that could not double within a size ends the program.
    if (diffargv.capacity > SIZE_MAX / 2 / sizeof *diffargv.items) xalloc_die();
    diffargv.capacity = diffargv.capacity ? 2 * diffargv.capacity : 16;
    diffargv.items = static_cast<char const **>(
        xnrealloc(diffargv.items, diffargv.capacity, sizeof *diffargv.items));
  }
  diffargv.items[diffargv.count++] = arg;
}

namespace {

// Values start above CHAR_MAX so that no option without a letter can collide with a character
// getopt_long returns.
enum {
  DIFF_PROGRAM_OPTION = CHAR_MAX + 1,
  HELP_OPTION,
  STRIP_TRAILING_CR_OPTION,
  TABSIZE_OPTION,
};

// A long name with a short twin returns that letter, so one case serves both.
option const long_options[] = {
    {"diff-program", required_argument, nullptr, DIFF_PROGRAM_OPTION},
    {"expand-tabs", no_argument, nullptr, 't'},
    {"help", no_argument, nullptr, HELP_OPTION},
    {"ignore-all-space", no_argument, nullptr, 'W'},
    {"ignore-blank-lines", no_argument, nullptr, 'B'},
    {"ignore-case", no_argument, nullptr, 'i'},
    {"ignore-matching-lines", required_argument, nullptr, 'I'},
    {"ignore-space-change", no_argument, nullptr, 'b'},
    {"ignore-tab-expansion", no_argument, nullptr, 'E'},
    {"ignore-trailing-space", no_argument, nullptr, 'Z'},
    {"left-column", no_argument, nullptr, 'l'},
    {"minimal", no_argument, nullptr, 'd'},
    {"output", required_argument, nullptr, 'o'},
    {"speed-large-files", no_argument, nullptr, 'H'},
    {"strip-trailing-cr", no_argument, nullptr, STRIP_TRAILING_CR_OPTION},
    {"suppress-common-lines", no_argument, nullptr, 's'},
    {"tabsize", required_argument, nullptr, TABSIZE_OPTION},
    {"text", no_argument, nullptr, 'a'},
    {"version", no_argument, nullptr, 'v'},
    {"width", required_argument, nullptr, 'w'},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

// Returns the index of the first operand.
int parse_options(int argc, char **argv) {
  int c;
  while ((c = getopt_long(argc, argv, "abBdEHiI:lo:stvw:WZ", long_options, nullptr)) != -1) {
    switch (c) {
      case 'a':
        diffarg("-a");
        break;
      case 'b':
        diffarg("-b");
        break;
      case 'B':
        diffarg("-B");
        break;
      case 'd':
        diffarg("-d");
        break;
      case 'E':
        diffarg("-E");
        break;
      case 'H':
        diffarg("-H");
        break;
      case 'i':
        diffarg("-i");
        break;
      case 'I':
        diffarg("-I");
        // The value travels as its own argument, so it needs no joining or quoting.
        diffarg(optarg);
        break;
      case 'l':
        diffarg("--left-column");
        break;
      case 'o':
        settings.output = optarg;
        break;
      case 's':
        // Not passed to diff here: main picks a different diff option for it depending on whether
        // -o was given, which is known only after the loop.
        settings.suppress_common_lines = true;
        break;
      case 't':
        diffarg("-t");
        break;
      case 'v':
        print_version();
        check_stdout();
        exit(EXIT_SAME);
      // The white-space and width letters cross over: our -W is diff's -w
      // and our -w is diff's -W.
      case 'w':
        diffarg("-W");
        diffarg(optarg);
        break;
      case 'W':
        diffarg("-w");
        break;
      case 'Z':
        diffarg("-Z");
        break;
      case DIFF_PROGRAM_OPTION:
        // Slot 0 changes along with the path, so main's status check names the program given; a
        // set path also skips the lookup after the loop.
        diffargv.items[0] = settings.diff_path = optarg;
        break;
      case HELP_OPTION:
        usage();
        check_stdout();
        exit(EXIT_SAME);
      case STRIP_TRAILING_CR_OPTION:
        diffarg("--strip-trailing-cr");
        break;
      case TABSIZE_OPTION:
        diffarg("--tabsize");
        diffarg(optarg);
        break;
      default:
        // getopt_long has already printed its own complaint, hence no message.
        try_help(nullptr, nullptr);
    }
  }
  // This suite's diff, installed beside sidemerge, answers rather than
  // whichever comes first on the search path.
  if (!settings.diff_path) settings.diff_path = program_beside_self(diffargv.items[0]);
  return optind;
}
