// bytecheck's --help and --version texts. Each help entry is one option;
// print_help_table indents every line of it.
#include <cstdio>

#include "lib/progname.h"
#include "lib/system.h"
#include "lib/version_etc.h"
#include "src/bytecheck/bytecheck.h"

// N_ only marks each string for the message catalogue, since a static initializer cannot look up
// translations. The table is passed without a count, so the closing nullptr must stay last. An
// entry that spans two lines is one message with an embedded newline.
static char const *const option_help_msgid[] = {
    N_("-b, --print-bytes          print differing bytes"),
    N_("-i, --ignore-initial=SKIP         skip first SKIP bytes of both inputs"),
    N_("-i, --ignore-initial=SKIP1:SKIP2  skip first SKIP1 bytes of FILE1 and\n"
       "                                    first SKIP2 bytes of FILE2"),
    N_("-l, --verbose              output byte numbers and differing byte values"),
    N_("-n, --bytes=LIMIT          compare at most LIMIT bytes"),
    N_("-s, --quiet, --silent      suppress all normal output"),
    N_("    --help                 display this help and exit"),
    N_("-v, --version              output version information and exit"),
    nullptr,
};

// Writes to stdout and returns; ending the run is left to the caller.
void usage(void) {
  // The translated text is itself the format here, so a translation must keep its one %s.
  printf(_("Usage: %s [OPTION]... FILE1 [FILE2 [SKIP1 [SKIP2]]]\n"), program_name);
  printf("%s\n", _("Compare two files byte by byte."));
  printf("\n%s\n\n", _("The optional SKIP1 and SKIP2 specify the number of bytes to skip\n"
                       "at the beginning of each file (zero by default)."));
  fputs(_("Mandatory arguments to long options are mandatory for short options too.\n"), stdout);
  print_help_table(option_help_msgid);
  // Z and Y exceed a 64-bit count: 1ZB is 10^21, while 2^64 is about 1.8 * 10^19, so xstrtoumax
  // reports overflow for them.
  printf("\n%s\n", _("SKIP values may be followed by the following multiplicative suffixes:\n"
                     "kB 1000, K 1024, MB 1,000,000, M 1,048,576,\n"
                     "GB 1,000,000,000, G 1,073,741,824, and so on for T, P, E, Z, Y."));
  printf("\n%s\n%s\n", _("If a FILE is '-' or missing, read standard input."),
         _("Exit status is 0 if inputs are the same, 1 if different, 2 if trouble."));
  emit_bug_reporting_address();
}

void print_version(void) {
  // version_etc gets no count either, so the null entry ends the list.
  static char const *const authors[] = {"Mira Castellan", "Jonas Edelby", nullptr};
  version_etc(stdout, "bytecheck", package_name, Version, authors);
}
