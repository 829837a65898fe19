// The start-up sequence shared by all four programs, and the refusal of a
// broken message catalogue before the lookup can read past its end.
#include "lib/startup.h"

#include <clocale>
#include <cstring>
#include <string_view>

#include "lib/beside_self.h"
#include "lib/c_stack.h"
#include "lib/catalogue_check.h"
#include "lib/error.h"
#include "lib/progname.h"
#include "lib/xalloc.h"

#ifndef LW_LOCALEDIR
#define LW_LOCALEDIR "/usr/local/share/locale"
#endif

char const Version[] = "3.3";
char const package_name[] = "Linewright";

namespace {

char const text_domain[] = "linewright";

// Nothing can lie below a device node, so a domain bound here finds no
// catalogue and every text stays untranslated.
char const no_catalogues[] = "/dev/null";

// What the catalogues a lookup could load from one folder are like.
struct catalogue_scan {
  bool present = false;  // at least one can be opened
  bool broken = false;   // at least one is broken
};

// Adds DIR/NAME/LC_MESSAGES/linewright.mo to SCAN.
void scan_at(char const *dir, std::string_view name, catalogue_scan *scan) {
  static char const tail[] = "/LC_MESSAGES/linewright.mo";
  size_t dir_length = strlen(dir);
  char *path = static_cast<char *>(xmalloc(dir_length + 1 + name.size() + sizeof tail));
  memcpy(path, dir, dir_length);
  path[dir_length] = '/';
  memcpy(path + dir_length + 1, name.data(), name.size());
  memcpy(path + dir_length + 1 + name.size(), tail, sizeof tail);
  catalogue_state state = check_catalogue_file(path);
  free(path);
  if (state != CATALOGUE_ABSENT) scan->present = true;
  if (state == CATALOGUE_BROKEN) scan->broken = true;
}

// CODESET in lower case without punctuation, "iso" before one that is all
// digits, written to OUT. REQUIRES: OUT holds CODESET's length plus 3.
std::string_view normalised_codeset(std::string_view codeset, char *out) {
  size_t length = 0;
  bool digits_only = true;
  for (char ch : codeset) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 'a' && c <= 'z') {
      out[length++] = ch;
      digits_only = false;
    } else if (c >= 'A' && c <= 'Z') {
      out[length++] = static_cast<char>(c - 'A' + 'a');
      digits_only = false;
    } else if (c >= '0' && c <= '9') {
      out[length++] = ch;
    }
  }
  if (digits_only) {
    memmove(out + 3, out, length);
    memcpy(out, "iso", 3);
    length += 3;
  }
  return std::string_view(out, length);
}

// Adds to SCAN the catalogues in DIR for every variant of the locale NAME,
// from language_TERRITORY.codeset@modifier down to language, with the
// codeset as written and normalised, until one is broken.
void scan_locale(char const *dir, std::string_view name, catalogue_scan *scan) {
  if (name.empty()) return;
  size_t at = name.find('@');
  std::string_view modifier = at == name.npos ? "" : name.substr(at);
  std::string_view rest = name.substr(0, at);
  size_t dot = rest.find('.');
  std::string_view codeset = dot == rest.npos ? "" : rest.substr(dot);
  rest = rest.substr(0, dot);
  size_t underscore = rest.find('_');
  std::string_view territory = underscore == rest.npos ? "" : rest.substr(underscore);
  std::string_view language = rest.substr(0, underscore);

  char *normal = static_cast<char *>(xmalloc(codeset.size() + 4));
  normal[0] = '.';
  std::string_view codesets[2] = {codeset, ""};
  if (!codeset.empty()) {
    std::string_view n = normalised_codeset(codeset.substr(1), normal + 1);
    codesets[1] = std::string_view(normal, n.size() + 1);
  }
  char *buffer = static_cast<char *>(xmalloc(name.size() + codeset.size() + 4));
  for (int mask = 0; mask < 8 && !scan->broken; mask++) {
    for (int form = 0; form < 2 && !scan->broken; form++) {
      bool with_codeset = mask & 2;
      if (!with_codeset && form == 1) continue;
      if (with_codeset && (codesets[form].empty() || (form == 1 && codesets[1] == codeset)))
        continue;
      if ((mask & 1 && territory.empty()) || (mask & 4 && modifier.empty())) continue;
      size_t length = 0;
      for (std::string_view part : {language, mask & 1 ? territory : std::string_view(),
                                    with_codeset ? codesets[form] : std::string_view(),
                                    mask & 4 ? modifier : std::string_view()}) {
        // An absent part has no data pointer, which memcpy must not see.
        if (part.empty()) continue;
        memcpy(buffer + length, part.data(), part.size());
        length += part.size();
      }
      scan_at(dir, std::string_view(buffer, length), scan);
    }
  }
  free(buffer);
  free(normal);
}

// The catalogues in DIR that the lookup could load for the current
// messages locale. Which one it would pick is not guessed: one broken
// candidate is enough to call them broken.
catalogue_scan scan_catalogues(char const *dir, char const *messages_locale) {
  catalogue_scan scan;
  if (char const *languages = getenv("LANGUAGE")) {
    std::string_view list = languages;
    while (!list.empty() && !scan.broken) {
      size_t colon = list.find(':');
      scan_locale(dir, list.substr(0, colon), &scan);
      if (colon == list.npos) break;
      list = list.substr(colon + 1);
    }
  }
  if (!scan.broken) scan_locale(dir, messages_locale, &scan);
  return scan;
}

// FOLDER/../share/locale, in a new allocation.
char *locale_dir_below(char const *folder) {
  static char const tail[] = "/../share/locale";
  size_t length = strlen(folder);
  char *dir = static_cast<char *>(xmalloc(length + sizeof tail));
  memcpy(dir, folder, length);
  memcpy(dir + length, tail, sizeof tail);
  return dir;
}

}  // namespace

void program_startup(char const *argv0, void (*stack_action)(int)) {
  exit_failure = EXIT_TROUBLE;
  set_program_name(argv0);
  setlocale(LC_ALL, "");
  char const *messages_locale = setlocale(LC_MESSAGES, nullptr);
  // Under C or POSIX nothing is translated, so nothing needs checking.
  bool translating =
      messages_locale && strcmp(messages_locale, "C") != 0 && strcmp(messages_locale, "POSIX") != 0;
  // LINEWRIGHT_LOCALEDIR names the folder outright. Otherwise a tree that
  // was moved, or unpacked somewhere other than its prefix, still has its
  // catalogues beside the programs, in ../share/locale.
  char const *named = getenv("LINEWRIGHT_LOCALEDIR");
  char const *dir = named && *named ? named : LW_LOCALEDIR;
  char *beside = nullptr;
  catalogue_scan scan;
  if (translating) {
    scan = scan_catalogues(dir, messages_locale);
    char *folder = dir == named || scan.present ? nullptr : executable_folder();
    if (folder) {
      beside = locale_dir_below(folder);
      free(folder);
      catalogue_scan there = scan_catalogues(beside, messages_locale);
      if (there.present) {
        dir = beside;
        scan = there;
      }
    }
  }
  bindtextdomain(text_domain, scan.broken ? no_catalogues : dir);
  free(beside);
  textdomain(text_domain);
  c_stack_action(stack_action);
  install_new_handler();
}
