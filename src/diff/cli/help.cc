// diff's --help and --version texts. Each help entry is one option or one
// paragraph; print_help_table indents the lines that begin with an option.
#include "lib/progname.h"
#include "lib/version_etc.h"
#include "src/diff/diff.h"
#include "src/diff/cli/options.h"

// Prints the two informational texts of the command line on standard output. Neither function ends
// the run: the option loop calls check_stdout and exit after them. usage writes the synopsis, the
// purpose and a note on arguments, hands this table to print_help_table and closes with the
// bug-reporting address, while print_version passes its list of authors to version_etc. The texts
// here are wrapped in N_, the gettext convention for marking a string for the translators without
// translating it yet. Nothing ties the table to long_options in options.cc, so an option added
// there appears in --help only when an entry is added here too.
static char const *const option_help_msgid[] = {
    N_("    --normal                  output a normal diff (the default)"),
    N_("-q, --brief                   report only when files differ"),
    N_("-s, --report-identical-files  report when two files are the same"),
    N_("-c, -C NUM, --context[=NUM]   output NUM (default 3) lines of copied context"),
    N_("-u, -U NUM, --unified[=NUM]   output NUM (default 3) lines of unified context"),
    N_("-e, --ed                      output an ed script"),
    N_("-n, --rcs                     output an RCS format diff"),
    N_("-y, --side-by-side            output in two columns"),
    N_("-W, --width=NUM               output at most NUM (default 130) print columns"),
    N_("    --left-column             output only the left column of common lines"),
    N_("    --suppress-common-lines   do not output common lines"),
    "",
    N_("-p, --show-c-function         show which C function each change is in"),
    N_("-F, --show-function-line=RE   show the most recent line matching RE"),
    N_("    --label LABEL             use LABEL instead of file name\n"
       "                                (can be repeated)"),
    "",
    N_("-t, --expand-tabs             expand tabs to spaces in output"),
    N_("-T, --initial-tab             make tabs line up by prepending a tab"),
    N_("    --tabsize=NUM             tab stops every NUM (default 8) print columns"),
    N_("    --suppress-blank-empty    suppress space or tab before empty output lines"),
    N_("    --stat[=WIDTH[,NAME-WIDTH]]  print a graph of the changes per file\n"
       "                                and a summary line"),
    N_("    --numstat                 print added and deleted lines per file"),
    N_("    --shortstat               print only the summary line of --stat"),
    N_("    --json                    print each pair and notice as a JSON object"),
    N_("-l, --paginate                pass output through 'pr' to paginate it"),
    N_("    --color[=WHEN]            color the output; WHEN is 'never' (the default),\n"
       "                                'always', or 'auto' (--color alone)"),
    N_("    --color-moved[=MODE]      color moved lines; MODE is 'zebra' (the\n"
       "                                default), 'dimmed-zebra', 'plain' or 'no'"),
    N_("    --word-diff[=MODE]        show changed words in unified hunks; MODE is\n"
       "                                'plain' (the default), 'porcelain', 'color'\n"
       "                                or 'none'"),
    N_("    --word-diff-regex=RE      a word is a match of the extended RE"),
    N_("    --color-words[=RE]        like --word-diff=color --word-diff-regex=RE"),
    "",
    N_("-r, --recursive                 recursively compare any subdirectories found"),
    N_("    --no-dereference            don't follow symbolic links"),
    N_("-N, --new-file                  treat absent files as empty"),
    N_("    --unidirectional-new-file   treat absent first files as empty"),
    N_("    --ignore-file-name-case     ignore case when comparing file names"),
    N_("    --no-ignore-file-name-case  consider case when comparing file names"),
    N_("-x, --exclude=PAT               exclude files that match PAT"),
    N_("-X, --exclude-from=FILE         exclude files that match any pattern in FILE"),
    N_("-S, --starting-file=FILE        start with FILE when comparing directories"),
    N_("    --from-file=FILE1           compare FILE1 to all operands;\n"
       "                                  FILE1 can be a directory"),
    N_("    --to-file=FILE2             compare all operands to FILE2;\n"
       "                                  FILE2 can be a directory"),
    N_("    --jobs=N                    compare the files of directories on N threads"),
    "",
    N_("-i, --ignore-case               ignore case differences in file contents"),
    N_("-E, --ignore-tab-expansion      ignore changes due to tab expansion"),
    N_("-Z, --ignore-trailing-space     ignore white space at line end"),
    N_("-b, --ignore-space-change       ignore changes in the amount of white space"),
    N_("-w, --ignore-all-space          ignore all white space"),
    N_("-B, --ignore-blank-lines        ignore changes where lines are all blank"),
    N_("-I, --ignore-matching-lines=RE  ignore changes where all lines match RE"),
    "",
    N_("-a, --text                      treat all files as text"),
    N_("    --strip-trailing-cr         strip trailing carriage return on input"),
    "",
    N_("-D, --ifdef=NAME                output merged file with '#ifdef NAME' diffs"),
    N_("    --GTYPE-group-format=GFMT   format GTYPE input groups with GFMT"),
    N_("    --line-format=LFMT          format all input lines with LFMT"),
    N_("    --LTYPE-line-format=LFMT    format LTYPE input lines with LFMT"),
    N_("  These format options provide fine-grained control over the output\n"
       "    of diff, generalizing -D/--ifdef."),
    N_("  LTYPE is 'old', 'new', or 'unchanged'.  GTYPE is LTYPE or 'changed'."),
    N_("  GFMT (only) may contain:\n"
       "    %<  lines from FILE1\n"
       "    %>  lines from FILE2\n"
       "    %=  lines common to FILE1 and FILE2\n"
       "    %[-][WIDTH][.[PREC]]{doxX}LETTER  printf-style spec for LETTER\n"
       "      LETTERs are as follows for new group, lower case for old group:\n"
       "        F  first line number\n"
       "        L  last line number\n"
       "        N  number of lines = L-F+1\n"
       "        E  F-1\n"
       "        M  L+1\n"
       "    %(A=B?T:E)  if A equals B then T else E"),
    N_("  LFMT (only) may contain:\n"
       "    %L  contents of line\n"
       "    %l  contents of line, excluding any trailing newline\n"
       "    %[-][WIDTH][.[PREC]]{doxX}n  printf-style spec for input line number"),
    N_("  Both GFMT and LFMT may contain:\n"
       "    %%  %\n"
       "    %c'C'  the single character C\n"
       "    %c'\\OOO'  the character with octal code OOO\n"
       "    C    the character C (other characters represent themselves)"),
    "",
    N_("-d, --minimal            try hard to find a smaller set of changes"),
    N_("    --diff-algorithm=ALG choose the matching lines: 'myers' (the default),\n"
       "                           'minimal', 'patience' or 'histogram'"),
    N_("    --horizon-lines=NUM  keep NUM lines of the common prefix and suffix"),
    N_("    --speed-large-files  assume large files and many scattered small changes"),
    "",
    N_("    --help               display this help and exit"),
    N_("-v, --version            output version information and exit"),
    "",
    N_("FILES are 'FILE1 FILE2' or 'DIR1 DIR2' or 'DIR FILE...' or 'FILE... DIR'."),
    N_("If --from-file or --to-file is given, there are no restrictions on FILE(s)."),
    N_("If a FILE is '-', read standard input."),
    N_("Exit status is 0 if inputs are the same, 1 if different, 2 if trouble."),
    nullptr,
};

// Writes the parts in the order they are read, all to standard output, since help that was asked
// for is normal output and not an error message. The _() lookups happen at the time of the call,
// so the locale has to be set up before the options are parsed; otherwise the untranslated English
// text comes out.
void usage(void) {
  // Here the translated message is itself the printf format, so each translation must keep the one
  // %s that takes program_name.
  printf(_("Usage: %s [OPTION]... FILES\n"), program_name);
  // This message is an argument and not the format, so a percent sign in a translation would print
  // as it stands. The newline and the blank line after it come from the format, which keeps them
  // out of the translators' text.
  printf("%s\n\n", _("Compare FILES line by line."));
  // fputs neither interprets percent signs nor adds a newline, so the message has to carry its own
  // line end, in translations as well.
  fputs(_("Mandatory arguments to long options are mandatory for short options too.\n"),
        stdout);
  // No count is passed, so the nullptr entry is what marks the end and must stay last. The entries
  // are plain text, not printf formats: the one about GFMT and LFMT shows '%%' as the user has to
  // type it, and used as a format it would shrink to a single sign. Continuation lines inside an
  // entry carry their own leading spaces, two columns deeper than the description above them,
  // because only lines that begin with an option get indented.
  print_help_table(option_help_msgid);
  emit_bug_reporting_address();
}

// Gives the program name as the literal "diff", unlike usage, which prints program_name; the
// version text therefore stays the same whatever name the program was started under.
void print_version(void) {
  // The closing nullptr is the only end mark version_etc gets, as the call passes no count. A new
  // name goes before it; without it the reading would run past the array.
  static char const *const authors[] = {
      "Maren Holloway", "Tobias Achterberg", "Ines Carvalho",
      "Desmond Okafor", "Yuki Tanabe",       nullptr,
  };
  version_etc(stdout, "diff", package_name, Version, authors);
}
