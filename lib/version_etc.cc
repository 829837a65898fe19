// The --version text (name and version, copyright, licence, authors) and
// the pieces every --help shares: the option table and the report tail.
#include "lib/version_etc.h"

#include <cstring>

#include "lib/system.h"

#ifndef LW_BUG_ADDRESS
#define LW_BUG_ADDRESS "bugs@linewright.invalid"
#define LW_HOME_PAGE "https://linewright.invalid/"
#define LW_GENERAL_HELP "https://linewright.invalid/help/"
#define LW_COPYRIGHT_HOLDER "the Linewright authors"
#define LW_COPYRIGHT_YEAR "2026"
#endif

void version_etc(FILE *stream, char const *command, char const *package, char const *version,
                 char const *const *authors) {
  fprintf(stream, "%s (%s) %s\n", command, package, version);
  fprintf(stream, "Copyright %s %s %s\n", _("(C)"), LW_COPYRIGHT_YEAR, LW_COPYRIGHT_HOLDER);
  fputs(_("License MIT: The MIT License <https://opensource.org/licenses/MIT>.\n"
          "This is free software: you are free to change and redistribute it.\n"
          "There is NO WARRANTY, to the extent permitted by law.\n"),
        stream);
  putc('\n', stream);

  // One format per count keeps each line whole for translators; past nine
  // names the list stops at eight and "others".
  size_t n = 0;
  while (authors[n]) n++;
  char const *const *a = authors;
  switch (n) {
    case 0:
      break;
    case 1:
      fprintf(stream, _("Written by %s.\n"), a[0]);
      break;
    case 2:
      fprintf(stream, _("Written by %s and %s.\n"), a[0], a[1]);
      break;
    case 3:
      fprintf(stream, _("Written by %s, %s, and %s.\n"), a[0], a[1], a[2]);
      break;
    case 4:
      fprintf(stream, _("Written by %s, %s, %s,\nand %s.\n"), a[0], a[1], a[2], a[3]);
      break;
    case 5:
      fprintf(stream, _("Written by %s, %s, %s,\n%s, and %s.\n"), a[0], a[1], a[2], a[3], a[4]);
      break;
    case 6:
      fprintf(stream, _("Written by %s, %s, %s,\n%s, %s, and %s.\n"), a[0], a[1], a[2], a[3], a[4],
              a[5]);
      break;
    case 7:
      fprintf(stream, _("Written by %s, %s, %s,\n%s, %s, %s, and %s.\n"), a[0], a[1], a[2], a[3],
              a[4], a[5], a[6]);
      break;
    case 8:
      fprintf(stream, _("Written by %s, %s, %s,\n%s, %s, %s, %s,\nand %s.\n"), a[0], a[1], a[2],
              a[3], a[4], a[5], a[6], a[7]);
      break;
    case 9:
      fprintf(stream, _("Written by %s, %s, %s,\n%s, %s, %s, %s,\n%s, and %s.\n"), a[0], a[1], a[2],
              a[3], a[4], a[5], a[6], a[7], a[8]);
      break;
    default:
      fprintf(stream, _("Written by %s, %s, %s,\n%s, %s, %s, %s,\n%s, and others.\n"), a[0], a[1],
              a[2], a[3], a[4], a[5], a[6], a[7]);
      break;
  }
}

void emit_bug_reporting_address(void) {
  printf(_("\nReport bugs to: %s\n"), LW_BUG_ADDRESS);
  printf(_("%s home page: <%s>\n"), package_name, LW_HOME_PAGE);
  printf(_("General help using Linewright software: <%s>\n"), LW_GENERAL_HELP);
}

// The first lines of an entry are always indented; the last only when it
// is an option line or a continuation, so a trailing paragraph of prose
// sits at the margin.
void print_help_table(char const *const *entries) {
  for (char const *const *p = entries; *p; p++) {
    char const *entry = **p ? _(*p) : *p;
    if (!*entry) {
      putchar('\n');
      continue;
    }
    char const *line = entry;
    for (char const *nl; (nl = strchr(line, '\n')); line = nl + 1)
      printf("  %.*s\n", static_cast<int>(nl - line), line);
    printf(*line == ' ' || *line == '-' ? "  %s\n" : "%s\n", line);
  }
}
