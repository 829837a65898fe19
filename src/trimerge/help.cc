// trimerge's --help and --version texts. Each help entry is one option or
// one empty line; print_help_table indents every line of an option.
#include "lib/progname.h"
#include "lib/version_etc.h"
#include "src/trimerge/trimerge.h"

// Holds the option text that usage prints between its introduction and its closing notes; the null
// entry ends the table, so new options go before it. N_ only marks a message for translation, and
// the lookup has to happen when the table is printed. Descriptions start after 28 characters and
// their continuation lines after 30, so a translation has to keep its own padding. The --ours
// entry is 29 characters wide before any description, which is why its text starts on the second
// line.
static char const *const option_help_msgid[] = {
    N_("-A, --show-all              output all changes, bracketing conflicts"),
    "",
    N_("-e, --ed                    output ed script incorporating changes\n"
       "                              from OLDFILE to YOURFILE into MYFILE"),
    N_("-E, --show-overlap          like -e, but bracket conflicts"),
    N_("-3, --easy-only             like -e, but incorporate only nonoverlapping changes"),
    N_("-x, --overlap-only          like -e, but incorporate only overlapping changes"),
    N_("-X                          like -x, but bracket conflicts"),
    N_("-i                          append 'w' and 'q' commands to ed scripts"),
    "",
    N_("-m, --merge                 output actual merged file, according to\n"
       "                              -A if no other options are given"),
    N_("    --conflict-style=STYLE  with -m, merge changes made alike on both sides\n"
       "                              and bracket conflicts in STYLE: 'merge' (mine\n"
       "                              and yours), 'base' (OLDFILE's lines as well)\n"
       "                              or 'narrow-base' (base, shared ends outside)"),
    N_("    --marker-size=N         with -m, make markers N characters long (7)"),
    N_("    --ours, --theirs, --union\n"
       "                              with -m, resolve each conflict by taking\n"
       "                              MYFILE's side, YOURFILE's side, or both"),
    N_("    --output=FILE           with -m, write the merge to FILE, which is\n"
       "                              replaced only once the merge is complete"),
    "",
    N_("-a, --text                  treat all files as text"),
    N_("    --strip-trailing-cr     strip trailing carriage return on input"),
    N_("-T, --initial-tab           make tabs line up by prepending a tab"),
    N_("    --diff-program=PROGRAM  use PROGRAM to compare files"),
    N_("-L, --label=LABEL           use LABEL instead of file name\n"
       "                              (can be repeated up to three times)"),
    "",
    N_("    --help                  display this help and exit"),
    N_("-v, --version               output version information and exit"),
    nullptr,
};

// Writes to standard output and does not exit itself, so the exit status is left to the caller.
void usage(void) {
  printf(_("Usage: %s [OPTION]... MYFILE OLDFILE YOURFILE\n"), program_name);
  // The translated sentence is an argument, not the format, so a percent sign in a translation is
  // printed as it stands.
  printf("%s\n\n", _("Compare three files line by line."));
  fputs(_("Mandatory arguments to long options are mandatory for short options too.\n"), stdout);
  print_help_table(option_help_msgid);
  // The adjacent literals form one message: changing any character, even a line break, makes
  // existing translations miss it. fputs adds no newline, so the leading one makes the gap after
  // the table.
  fputs(_("\nThe default output format is a somewhat human-readable representation of\n"
          "the changes.\n"
          "\n"
          "The -e, -E, -x, -X (and corresponding long) options cause an ed script\n"
          "to be output instead of the default.\n"
          "\n"
          "Finally, the -m (--merge) option causes trimerge to do the merge internally\n"
          "and output the actual merged file.  For unusual input, this is more\n"
          "robust than using ed.\n"),
        stdout);
  // Status 2 is what the fatal paths pass as EXIT_TROUBLE; keep this text in step with it.
  printf("\n%s\n%s\n", _("If a FILE is '-', read standard input."),
         _("Exit status is 0 if successful, 1 if conflicts, 2 if trouble."));
  emit_bug_reporting_address();
}

void print_version(void) {
  // The array is passed without a count, so the null entry has to stay last.
  static char const *const authors[] = {"Tomas Reinholt", nullptr};
  // The name is a literal here, so this output does not vary with program_name as the usage line
  // does.
  version_etc(stdout, "trimerge", package_name, Version, authors);
}
