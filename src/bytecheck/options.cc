// The pieces of bytecheck's command line that check what they are given:
// skip values, the report mode, and the --help text.
#include <cstdio>

#include "lib/error.h"
#include "lib/progname.h"
#include "lib/version_etc.h"
#include "src/bytecheck/bytecheck.h"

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
  if (settings.comparison_type != MODE_FIRST_DIFFERENCE && settings.comparison_type != type)
    try_help(N_("options -l and -s are incompatible"), nullptr);
  settings.comparison_type = type;
}

static char const *const option_help_msgid[] = {
    N_("-b, --print-bytes          print differing bytes"),
    N_("-i, --ignore-initial=SKIP         skip first SKIP bytes of both inputs"),
    N_("-i, --ignore-initial=SKIP1:SKIP2  skip first SKIP1 bytes of FILE1 and\n"
       "                                      first SKIP2 bytes of FILE2"),
    N_("-l, --verbose              output byte numbers and differing byte values"),
    N_("-n, --bytes=LIMIT          compare at most LIMIT bytes"),
    N_("-s, --quiet, --silent      suppress all normal output"),
    N_("    --help                 display this help and exit"),
    N_("-v, --version              output version information and exit"),
    nullptr,
};

void usage(void) {
  printf(_("Usage: %s [OPTION]... FILE1 [FILE2 [SKIP1 [SKIP2]]]\n"), program_name);
  printf("%s\n", _("Compare two files byte by byte."));
  printf("\n%s\n\n", _("The optional SKIP1 and SKIP2 specify the number of bytes to skip\n"
                       "at the beginning of each file (zero by default)."));
  fputs(_("Mandatory arguments to long options are mandatory for short options too.\n"), stdout);
  // Each entry is printed whole after two spaces; continuation lines carry
  // their own indentation.
  for (char const *const *p = option_help_msgid; *p; p++) printf("  %s\n", _(*p));
  printf("\n%s\n", _("SKIP values may be followed by the following multiplicative suffixes:\n"
                     "kB 1000, K 1024, MB 1,000,000, M 1,048,576,\n"
                     "GB 1,000,000,000, G 1,073,741,824, and so on for T, P, E, Z, Y."));
  printf("\n%s\n%s\n", _("If a FILE is '-' or missing, read standard input."),
         _("Exit status is 0 if inputs are the same, 1 if different, 2 if trouble."));
  emit_bug_reporting_address();
}
