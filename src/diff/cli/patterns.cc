// The -I and -F/-p pattern lists: each pattern is checked on its own when it
// is given, and the accepted ones are joined into one alternation that is
// compiled once, before any comparison.
#include <regex.h>

#include <climits>

#include "lib/error.h"
#include "lib/xalloc.h"
#include "src/diff/cli/options.h"
#include "src/diff/cli/settings.h"

void add_regexp(regexp_list *list, char const *pattern) {
  size_t pattern_length = strlen(pattern);
  re_pattern_buffer trial = {};
  char const *complaint = re_compile_pattern(pattern, pattern_length, &trial);
  if (complaint) {
    // A bad pattern is dropped; what was accepted before stays intact.
    error(0, 0, "%s: %s", pattern, complaint);
    regfree(&trial);
    return;
  }
  regfree(list->compiled);
  *list->compiled = trial;

  // An empty first pattern still counts: it matches every line, so a later
  // pattern must be joined to it, not take its place.
  bool joining = list->pattern_text != nullptr;
  size_t old_length = list->pattern_length;
  size_t separator = joining ? 2 : 0;
  if (pattern_length > SIZE_MAX / 2 - old_length - separator) xalloc_die();
  size_t new_length = old_length + separator + pattern_length;
  if (new_length >= list->pattern_capacity) {
    // Invariant: the capacity is a power of two above the length, so the
    // terminating NUL always fits.
    size_t capacity = list->pattern_capacity ? list->pattern_capacity : 1;
    do capacity *= 2;
    while (capacity <= new_length);
    list->pattern_text = static_cast<char *>(xrealloc(list->pattern_text, capacity));
    list->pattern_capacity = capacity;
  }
  char *p = list->pattern_text + old_length;
  if (joining) {
    *p++ = '\\';
    *p++ = '|';
    list->has_several = true;
  }
  memcpy(p, pattern, pattern_length + 1);
  list->pattern_length = new_length;
}

void summarize_regexp_list(regexp_list *list) {
  if (!list->pattern_text) return;
  re_pattern_buffer *buffer = list->compiled;
  if (list->has_several) {
    // A single pattern is already compiled; the union is compiled afresh.
    regfree(buffer);
    *buffer = re_pattern_buffer{};
    char const *complaint = re_compile_pattern(list->pattern_text, list->pattern_length, buffer);
    if (complaint) error(EXIT_TROUBLE, 0, "%s: %s", list->pattern_text, complaint);
  }
  buffer->fastmap = static_cast<char *>(xmalloc(1 << CHAR_BIT));
  if (re_compile_fastmap(buffer) != 0) xalloc_die();
}
