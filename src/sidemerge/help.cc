// sidemerge's --help and --version texts, and the help shown at the merge
// prompt when a reply is not understood.
#include "lib/progname.h"
#include "lib/system.h"
#include "lib/version_etc.h"
#include "src/sidemerge/help.h"

// Prints sidemerge's fixed texts, looked up in translation as they are written. The usage and
// version texts go to standard output and return, which lets parse_options run check_stdout before
// it exits. The prompt's reply help goes to standard error instead, so it stays out of the
// side-by-side rows that interact sends to standard output. An option added to parse_options needs
// a row in this table too, above the null that ends it.
static char const *const option_help_msgid[] = {
    N_("-o, --output=FILE            operate interactively, sending output to FILE"),
    "",
    N_("-i, --ignore-case            consider upper- and lower-case to be the same"),
    N_("-E, --ignore-tab-expansion   ignore changes due to tab expansion"),
    N_("-Z, --ignore-trailing-space  ignore white space at line end"),
    N_("-b, --ignore-space-change    ignore changes in the amount of white space"),
    N_("-W, --ignore-all-space       ignore all white space"),
    N_("-B, --ignore-blank-lines     ignore changes whose lines are all blank"),
    N_("-I, --ignore-matching-lines=RE  ignore changes all whose lines match RE"),
    N_("    --strip-trailing-cr      strip trailing carriage return on input"),
    N_("-a, --text                   treat all files as text"),
    "",
    N_("-w, --width=NUM              output at most NUM (default 130) print columns"),
    N_("-l, --left-column            output only the left column of common lines"),
    N_("-s, --suppress-common-lines  do not output common lines"),
    "",
    N_("-t, --expand-tabs            expand tabs to spaces in output"),
    N_("    --tabsize=NUM            tab stops at every NUM (default 8) print columns"),
    "",
    N_("-d, --minimal                try hard to find a smaller set of changes"),
    N_("-H, --speed-large-files      assume large files, many scattered small changes"),
    N_("    --diff-program=PROGRAM   use PROGRAM to compare files"),
    "",
    N_("    --help                   display this help and exit"),
    N_("-v, --version                output version information and exit"),
    nullptr,
};

void usage(void) {
  // This message is itself the printf format, so a translation must keep its single %s. The two
  // printf calls below pass their texts as arguments, where a percent sign would print as it
  // stands.
  printf(_("Usage: %s [OPTION]... FILE1 FILE2\n"), program_name);
  printf("%s\n\n", _("Side-by-side merge of differences between FILE1 and FILE2."));
  fputs(_("Mandatory arguments to long options are mandatory for short options too.\n"), stdout);
  print_help_table(option_help_msgid);
  printf("\n%s\n%s\n", _("If a FILE is '-', read standard input."),
         _("Exit status is 0 if inputs are the same, 1 if different, 2 if trouble."));
  emit_bug_reporting_address();
}

void print_version(void) {
  // The null marks the end of the list, as version_etc is given no count.
  static char const *const authors[] = {"Halvard Ostrem", nullptr};
  version_etc(stdout, "sidemerge", package_name, Version, authors);
}

void give_help(void) {
  // The ten reply lines form one message: changing any of them changes the lookup key, and the
  // whole block then appears untranslated until the catalogs follow. The line for ? is a message
  // of its own and is not affected.
  fputs(_("ed:\tEdit then use both versions, each decorated with a header.\n"
          "eb:\tEdit then use both versions.\n"
          "el or e1:\tEdit then use the left version.\n"
          "er or e2:\tEdit then use the right version.\n"
          "e:\tDiscard both versions then edit a new one.\n"
          "l or 1:\tUse the left version.\n"
          "r or 2:\tUse the right version.\n"
          "s:\tSilently include common lines.\n"
          "v:\tVerbosely include common lines.\n"
          "q:\tQuit.\n"),
        stderr);
  fputs(_("?:\tList these commands.\n"), stderr);
}
