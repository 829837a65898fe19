// File-name exclusion sets: runs of exact names share one hashed set, runs
// of wildcard patterns share one array matched with fnmatch behind a cheap
// pre-test, and each run is a segment of a list kept newest first.
#include "src/diff/tree/exclude.h"

#include <fcntl.h>
#include <unistd.h>
#include <wchar.h>
#include <wctype.h>

#include <cctype>

#include "lib/system.h"
#include "lib/xalloc.h"
#include "src/diff/tree/exclude_filter.h"

enum segment_kind { SEGMENT_NAMES, SEGMENT_PATTERNS };

// An open-addressing set of owned names; capacity is a power of two and at
// least twice the number of names, so every probe sequence reaches a hole.
struct name_set {
  char **slots;
  size_t capacity;
  size_t count;
};

struct exclusion_segment {
  exclusion_segment *next;  // added before this one
  segment_kind kind;
  int options;                // of the pattern that opened the segment
  name_set names;             // SEGMENT_NAMES
  exclude_pattern *patterns;  // SEGMENT_PATTERNS, in the order added
  size_t pattern_count;
  size_t pattern_capacity;
  pattern_filter filter;  // SEGMENT_PATTERNS: which patterns a name can match
};

// Pattern-file contents are kept for the life of the set: wildcard
// patterns point into them.
struct kept_text {
  kept_text *next;
  char *text;
};

struct exclude {
  exclusion_segment *head;  // newest segment
  kept_text *kept;
};

exclude *new_exclude(void) { return static_cast<exclude *>(xzalloc(sizeof(exclude))); }

// ---- case folding by the locale's characters

// The next character of a text for case-insensitive comparison: a wide
// character folded to lower case, or a byte that begins no valid
// character, which stands for itself and never equals a character.
struct folded_char {
  wint_t value;
  bool raw_byte;
  size_t length;  // bytes consumed; 0 at the end of the text
};

static folded_char next_folded(char const *p, size_t left, mbstate_t *state) {
  if (left == 0) return {0, false, 0};
  wchar_t wc;
  size_t n = mbrtowc(&wc, p, left, state);
  if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) {
    memset(state, 0, sizeof *state);
    return {static_cast<unsigned char>(*p), true, 1};
  }
  return {static_cast<wint_t>(towlower(wc)), false, n};
}

static size_t hash_name(char const *name, bool fold) {
  size_t h = 14695981039346656037u;
  if (!fold) {
    for (unsigned char const *p = reinterpret_cast<unsigned char const *>(name); *p; p++)
      h = (h ^ *p) * 1099511628211u;
    return h;
  }
  mbstate_t state;
  memset(&state, 0, sizeof state);
  size_t left = strlen(name);
  for (;;) {
    folded_char c = next_folded(name, left, &state);
    if (!c.length) return h;
    h = (h ^ (c.value * 2 + c.raw_byte)) * 1099511628211u;
    name += c.length;
    left -= c.length;
  }
}

static bool names_equal(char const *a, char const *b, bool fold) {
  if (!fold) return strcmp(a, b) == 0;
  mbstate_t state_a, state_b;
  memset(&state_a, 0, sizeof state_a);
  memset(&state_b, 0, sizeof state_b);
  size_t left_a = strlen(a), left_b = strlen(b);
  for (;;) {
    folded_char x = next_folded(a, left_a, &state_a);
    folded_char y = next_folded(b, left_b, &state_b);
    if (!x.length || !y.length) return !x.length && !y.length;
    if (x.value != y.value || x.raw_byte != y.raw_byte) return false;
    a += x.length;
    left_a -= x.length;
    b += y.length;
    left_b -= y.length;
  }
}

// ---- the hashed set of exact names

static char **find_slot(name_set const *set, char const *name, bool fold) {
  size_t mask = set->capacity - 1;
  for (size_t i = hash_name(name, fold) & mask;; i = (i + 1) & mask)
    if (!set->slots[i] || names_equal(set->slots[i], name, fold)) return &set->slots[i];
}

static void grow_name_set(name_set *set, bool fold) {
  name_set bigger = {nullptr, set->capacity ? set->capacity * 2 : 16, set->count};
  if (bigger.capacity < set->capacity) xalloc_die();
  bigger.slots = static_cast<char **>(xcalloc(bigger.capacity, sizeof *bigger.slots));
  for (size_t i = 0; i < set->capacity; i++)
    if (set->slots[i]) *find_slot(&bigger, set->slots[i], fold) = set->slots[i];
  free(set->slots);
  *set = bigger;
}

// Inserts NAME, which the set then owns; an equal name already there wins
// and NAME is released.
static void insert_name(name_set *set, char *name, bool fold) {
  if ((set->count + 1) * 2 > set->capacity) grow_name_set(set, fold);
  char **slot = find_slot(set, name, fold);
  if (*slot) {
    free(name);
    return;
  }
  *slot = name;
  set->count++;
}

// ---- adding and testing

bool fnmatch_pattern_has_wildcards(char const *pattern, int) {
  for (char const *p = pattern; *p; p++) {
    if (*p == '\\') {
      if (p[1]) p++;
    } else if (*p == '*' || *p == '?' || *p == '[') {
      return true;
    }
  }
  return false;
}

void unescape_pattern(char *text) {
  char *out = text;
  for (char const *in = text; *in; in++) {
    if (*in == '\\' && in[1]) in++;
    *out++ = *in;
  }
  *out = '\0';
}

static exclusion_segment *new_segment(exclude *set, segment_kind kind, int options) {
  exclusion_segment *seg = static_cast<exclusion_segment *>(xzalloc(sizeof *seg));
  seg->kind = kind;
  seg->options = options;
  seg->next = set->head;
  set->head = seg;
  return seg;
}

void add_exclude(exclude *set, char const *pattern, int options) {
  exclusion_segment *seg = set->head;
  if ((options & PAT_WILDCARDS) && fnmatch_pattern_has_wildcards(pattern, options)) {
    if (!seg || seg->kind != SEGMENT_PATTERNS) seg = new_segment(set, SEGMENT_PATTERNS, options);
    if (seg->pattern_count == seg->pattern_capacity)
      seg->patterns = static_cast<exclude_pattern *>(
          x2nrealloc(seg->patterns, &seg->pattern_capacity, sizeof *seg->patterns));
    seg->patterns[seg->pattern_count] = {pattern, options};
    filter_add(&seg->filter, &seg->patterns[seg->pattern_count++]);
    return;
  }
  if (!seg || seg->kind != SEGMENT_NAMES || ((seg->options ^ options) & FNM_CASEFOLD))
    seg = new_segment(set, SEGMENT_NAMES, options);
  char *name = xstrdup(pattern);
  if (options & PAT_WILDCARDS) unescape_pattern(name);
  insert_name(&seg->names, name, (options & FNM_CASEFOLD) != 0);
}

static bool segment_matches(exclusion_segment const *seg, char const *name) {
  if (seg->kind == SEGMENT_NAMES) {
    if (!seg->names.count) return false;
    return *find_slot(&seg->names, name, (seg->options & FNM_CASEFOLD) != 0) != nullptr;
  }
  return filter_matches(&seg->filter, seg->patterns, name);
}

bool excluded_file_name(exclude const *set, char const *name) {
  if (!set) return false;
  for (exclusion_segment const *seg = set->head; seg; seg = seg->next)
    if (segment_matches(seg, name)) return true;
  return false;
}

// ---- pattern files

int add_exclude_file(void (*add)(exclude *, char const *, int), exclude *set, char const *file_name,
                     int options, char line_end) {
  bool from_stdin = strcmp(file_name, "-") == 0;
  int fd = from_stdin ? STDIN_FILENO : open(file_name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;

  size_t allocated = 1024, used = 0;
  char *text = static_cast<char *>(xmalloc(allocated));
  int read_error = 0;
  for (;;) {
    // Keep room for a supplied line end and the final NUL, and ask for at
    // least one byte: a read of none would look like the end of the file.
    if (allocated - used < 3) text = static_cast<char *>(x2realloc(text, &allocated));
    ssize_t n = read(fd, text + used, allocated - used - 2);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      read_error = errno;
      break;
    }
    used += n;
  }
  if (!from_stdin && close(fd) != 0 && !read_error) read_error = errno;

  if (used && text[used - 1] != line_end) text[used++] = line_end;
  text[used] = '\0';
  kept_text *kept = static_cast<kept_text *>(xmalloc(sizeof *kept));
  *kept = {set->kept, text};
  set->kept = kept;

  bool trim = isspace(static_cast<unsigned char>(line_end)) != 0;
  char *line = text;
  for (char *p = text; p < text + used; p++) {
    if (*p != line_end) continue;
    char *end = p;
    if (trim)
      while (end > line && isspace(static_cast<unsigned char>(end[-1]))) end--;
    *end = '\0';
    if (end > line) add(set, line, options);
    line = p + 1;
  }

  if (read_error) {
    errno = read_error;
    return -1;
  }
  return 0;
}
