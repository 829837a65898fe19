// The literal-bytes pre-test for wildcard exclusion patterns. A pattern is
// filed under up to eight bytes of a literal run it holds: the run at its
// end, at its start, or the longest run anywhere; a name then looks up only
// the bytes it has and runs fnmatch on the patterns found there.
#include "src/diff/tree/exclude_filter.h"

#include <fnmatch.h>
#include <langinfo.h>
#include <wchar.h>
#include <wctype.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "lib/xalloc.h"

namespace {

// Where the filed run lies in every name the pattern matches.
enum run_anchor { ANCHOR_TAIL, ANCHOR_HEAD, ANCHOR_INNER, ANCHOR_NONE };
unsigned const ANCHORS = 3;

// How names and patterns are read as characters. Patterns are filed only
// where a literal character matches exactly the bytes that spell it (or,
// folded, the bytes that spell its lower case): single-byte locales and
// UTF-8. In any other encoding a trailing byte may look like a wildcard, so
// every pattern is simply tried.
enum { MODE_UNSET, MODE_BYTES, MODE_UTF8, MODE_OPAQUE };

// Anchored runs are looked up once per length, so they may be long; a run
// anywhere is looked up at every position of the name, so fewer lengths.
size_t const GRAM_MAX = 8, INNER_GRAM_MAX = 4;

size_t const NO_ENTRY = SIZE_MAX;

}  // namespace

struct filter_entry {
  char *run;          // literal bytes every matching name holds; folded when `fold`
  size_t run_length;  // bytes of `run`
  size_t min_chars;   // characters every matching name has at least
  size_t next;        // the next entry filed under the same bytes, or NO_ENTRY
  run_anchor anchor;
  bool fold;
};

struct filter_slot {
  uint64_t gram;  // the filed bytes, packed
  uint32_t tag;   // 0 for an empty slot, else family * GRAM_MAX + length
  size_t first;   // the newest entry filed here
};

static int locale_mode(void) {
  if (MB_CUR_MAX == 1) return MODE_BYTES;
  return strcmp(nl_langinfo(CODESET), "UTF-8") == 0 ? MODE_UTF8 : MODE_OPAQUE;
}

// Folds LENGTH bytes of TEXT to lower case the way fnmatch's case folding
// compares characters, into OUT, which has room for LENGTH * MB_CUR_MAX
// bytes. Returns the folded length, or SIZE_MAX when TEXT is not made of
// whole characters.
static size_t fold_text(int mode, char const *text, size_t length, char *out) {
  if (mode == MODE_BYTES) {
    for (size_t i = 0; i < length; i++)
      out[i] = static_cast<char>(tolower(static_cast<unsigned char>(text[i])));
    return length;
  }
  mbstate_t in_state, out_state;
  memset(&in_state, 0, sizeof in_state);
  memset(&out_state, 0, sizeof out_state);
  size_t used = 0;
  while (length > 0) {
    wchar_t wc;
    size_t n = mbrtowc(&wc, text, length, &in_state);
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2) || n == 0) return SIZE_MAX;
    size_t m =
        wcrtomb(out + used, static_cast<wchar_t>(towlower(static_cast<wint_t>(wc))), &out_state);
    if (m == static_cast<size_t>(-1)) return SIZE_MAX;
    used += m;
    text += n;
    length -= n;
  }
  return used;
}

static uint64_t pack_gram(char const *bytes, size_t length) {
  uint64_t gram = 0;
  memcpy(&gram, bytes, length);
  return gram;
}

static size_t slot_hash(uint64_t gram, uint32_t tag) {
  uint64_t h = (gram ^ (static_cast<uint64_t>(tag) << 58) ^ tag) * 0x9e3779b97f4a7c15u;
  return static_cast<size_t>(h ^ (h >> 31));
}

static filter_slot *find_slot(filter_slot *slots, size_t capacity, uint64_t gram, uint32_t tag) {
  size_t mask = capacity - 1;
  for (size_t i = slot_hash(gram, tag) & mask;; i = (i + 1) & mask)
    if (!slots[i].tag || (slots[i].tag == tag && slots[i].gram == gram)) return &slots[i];
}

static void grow_slots(pattern_filter *filter) {
  size_t capacity = filter->slot_capacity ? filter->slot_capacity * 2 : 64;
  if (capacity < filter->slot_capacity) xalloc_die();
  filter_slot *slots = static_cast<filter_slot *>(xcalloc(capacity, sizeof *slots));
  for (size_t i = 0; i < filter->slot_capacity; i++) {
    filter_slot const *old = &filter->slots[i];
    if (old->tag) *find_slot(slots, capacity, old->gram, old->tag) = *old;
  }
  free(filter->slots);
  filter->slots = slots;
  filter->slot_capacity = capacity;
}

static void append_id(size_t **list, size_t *count, size_t *capacity, size_t id) {
  if (*count == *capacity)
    *list = static_cast<size_t *>(x2nrealloc(*list, capacity, sizeof **list));
  (*list)[(*count)++] = id;
}

// The end of the bracket expression that starts at P, or null when it may
// not be one as fnmatch reads it (unterminated, or holding a character
// class, equivalence class or collating symbol); such a pattern is not
// filed. Reading a backslash as an escape can only make the expression
// end later than fnmatch's, which never turns a bracket member into a
// required literal.
static char const *bracket_end(char const *p) {
  p++;
  if (*p == '!' || *p == '^') p++;
  if (*p == ']') p++;
  for (; *p; p++) {
    if (*p == ']') return p + 1;
    if (*p == '[') return nullptr;
    if (*p == '\\') {
      if (!p[1]) return nullptr;
      p++;
    }
  }
  return nullptr;
}

namespace {

// The literal runs of a pattern that a filer can use.
struct pattern_shape {
  char *literals;                  // the unescaped literal bytes of every run, back to back
  size_t head_length;              // the run the pattern starts with, at `literals`
  size_t tail_begin, tail_length;  // the run the pattern ends with
  size_t longest_begin, longest_length;
  size_t min_chars;
};

}  // namespace

static void note_run(pattern_shape *shape, size_t begin, size_t length) {
  if (length > shape->longest_length) {
    shape->longest_begin = begin;
    shape->longest_length = length;
  }
}

// Reads the runs of PATTERN into SHAPE, whose `literals` has room for the
// pattern's length. Returns false when the pattern is not to be filed.
static bool read_shape(char const *pattern, int mode, pattern_shape *shape) {
  size_t used = 0, run_begin = 0;
  bool at_start = true;
  for (char const *p = pattern; *p;) {
    if (*p == '*' || *p == '?' || *p == '[') {
      note_run(shape, run_begin, used - run_begin);
      if (at_start) shape->head_length = used;
      at_start = false;
      if (*p == '[') {
        p = bracket_end(p);
        if (!p) return false;
        shape->min_chars++;
      } else {
        if (*p == '?') shape->min_chars++;
        p++;
      }
      run_begin = used;
      continue;
    }
    if (*p == '\\') {
      if (!p[1]) return false;
      p++;
    }
    unsigned char c = static_cast<unsigned char>(*p++);
    shape->literals[used++] = static_cast<char>(c);
    if (mode != MODE_UTF8 || (c & 0xc0) != 0x80) shape->min_chars++;
  }
  note_run(shape, run_begin, used - run_begin);
  if (at_start) shape->head_length = used;
  shape->tail_begin = run_begin;
  shape->tail_length = used - run_begin;
  return true;
}

// Chooses the run to file ENTRY under: the one with the most usable bytes,
// an anchored one on a tie, since it costs one look-up per name.
static void choose_run(pattern_shape const *shape, int mode, filter_entry *entry) {
  struct {
    run_anchor anchor;
    size_t begin, length, gram_max;
  } const runs[ANCHORS] = {
      {ANCHOR_TAIL, shape->tail_begin, shape->tail_length, GRAM_MAX},
      {ANCHOR_HEAD, 0, shape->head_length, GRAM_MAX},
      {ANCHOR_INNER, shape->longest_begin, shape->longest_length, INNER_GRAM_MAX},
  };
  size_t best_gram = 0;
  for (auto const &r : runs) {
    if (!r.length) continue;
    char *run;
    size_t length = r.length;
    if (entry->fold) {
      run = static_cast<char *>(xnmalloc(r.length, MB_CUR_MAX));
      length = fold_text(mode, shape->literals + r.begin, r.length, run);
      if (length == SIZE_MAX) {
        free(run);
        continue;
      }
    } else {
      run = static_cast<char *>(xmemdup(shape->literals + r.begin, r.length));
    }
    size_t gram = length < r.gram_max ? length : r.gram_max;
    if (gram > best_gram) {
      best_gram = gram;
      free(entry->run);
      entry->run = run;
      entry->run_length = length;
      entry->anchor = r.anchor;
    } else {
      free(run);
    }
  }
}

void filter_add(pattern_filter *filter, exclude_pattern const *pattern) {
  if (filter->entry_count == filter->entry_capacity)
    filter->entries = static_cast<filter_entry *>(
        x2nrealloc(filter->entries, &filter->entry_capacity, sizeof *filter->entries));
  filter_entry *entry = &filter->entries[filter->entry_count++];
  memset(entry, 0, sizeof *entry);
  entry->anchor = ANCHOR_NONE;
  entry->next = NO_ENTRY;
  entry->fold = (pattern->options & FNM_CASEFOLD) != 0;

  int mode = locale_mode();
  if (filter->mode == MODE_UNSET) filter->mode = mode;
  if (mode == filter->mode && mode != MODE_OPAQUE) {
    pattern_shape shape;
    memset(&shape, 0, sizeof shape);
    shape.literals = static_cast<char *>(xmalloc(strlen(pattern->pattern) + 1));
    if (read_shape(pattern->pattern, mode, &shape)) {
      entry->min_chars = shape.min_chars;
      choose_run(&shape, mode, entry);
    }
    free(shape.literals);
  }

  size_t index = filter->entry_count - 1;
  if (entry->anchor == ANCHOR_NONE) {
    append_id(&filter->always, &filter->always_count, &filter->always_capacity, index);
    return;
  }
  if (entry->fold)
    append_id(&filter->folded, &filter->folded_count, &filter->folded_capacity, index);
  size_t gram_max = entry->anchor == ANCHOR_INNER ? INNER_GRAM_MAX : GRAM_MAX;
  size_t length = entry->run_length < gram_max ? entry->run_length : gram_max;
  char const *bytes =
      entry->anchor == ANCHOR_TAIL ? entry->run + entry->run_length - length : entry->run;
  unsigned family = entry->fold * ANCHORS + entry->anchor;
  uint32_t tag = static_cast<uint32_t>(family * GRAM_MAX + length);
  uint64_t gram = pack_gram(bytes, length);
  if ((filter->slot_count + 1) * 2 > filter->slot_capacity) grow_slots(filter);
  filter_slot *slot = find_slot(filter->slots, filter->slot_capacity, gram, tag);
  if (!slot->tag) {
    *slot = {gram, tag, NO_ENTRY};
    filter->slot_count++;
  }
  entry->next = slot->first;
  slot->first = index;
  filter->lengths |= uint64_t{1} << (family * GRAM_MAX + length - 1);
}

namespace {

// The name under test, and the text its filed runs are looked for in: the
// name itself, or its folded form for the folding patterns.
struct probe {
  pattern_filter const *filter;
  exclude_pattern const *patterns;
  char const *name;
  size_t name_length;
  char const *text;
  size_t text_length;
};

}  // namespace

static bool try_pattern(probe const *p, size_t id) {
  exclude_pattern const *pattern = &p->patterns[id];
  return fnmatch(pattern->pattern, p->name, pattern->options & FNM_CASEFOLD) == 0;
}

static bool entry_matches(probe const *p, size_t id) {
  filter_entry const *e = &p->filter->entries[id];
  if (p->name_length < e->min_chars || p->text_length < e->run_length) return false;
  bool held;
  switch (e->anchor) {
    case ANCHOR_TAIL:
      held = memcmp(p->text + p->text_length - e->run_length, e->run, e->run_length) == 0;
      break;
    case ANCHOR_HEAD:
      held = memcmp(p->text, e->run, e->run_length) == 0;
      break;
    default:
      held = memmem(p->text, p->text_length, e->run, e->run_length) != nullptr;
      break;
  }
  return held && try_pattern(p, id);
}

static bool slot_matches(probe const *p, unsigned family, size_t length, char const *bytes) {
  pattern_filter const *f = p->filter;
  uint32_t tag = static_cast<uint32_t>(family * GRAM_MAX + length);
  filter_slot const *slot = find_slot(f->slots, f->slot_capacity, pack_gram(bytes, length), tag);
  if (!slot->tag) return false;
  for (size_t id = slot->first; id != NO_ENTRY; id = f->entries[id].next)
    if (entry_matches(p, id)) return true;
  return false;
}

// Looks up the text's bytes in every family of one folding state.
static bool probe_families(probe const *p, bool fold) {
  for (unsigned anchor = 0; anchor < ANCHORS; anchor++) {
    unsigned family = fold * ANCHORS + anchor;
    unsigned lengths = (p->filter->lengths >> (family * GRAM_MAX)) & 0xff;
    for (size_t length = 1; lengths; length++, lengths >>= 1) {
      if (!(lengths & 1) || length > p->text_length) continue;
      if (anchor == ANCHOR_TAIL) {
        if (slot_matches(p, family, length, p->text + p->text_length - length)) return true;
      } else if (anchor == ANCHOR_HEAD) {
        if (slot_matches(p, family, length, p->text)) return true;
      } else {
        for (size_t i = 0; i + length <= p->text_length; i++)
          if (slot_matches(p, family, length, p->text + i)) return true;
      }
    }
  }
  return false;
}

bool filter_matches(pattern_filter const *filter, exclude_pattern const *patterns,
                    char const *name) {
  size_t name_length = strlen(name);
  probe p = {filter, patterns, name, name_length, name, name_length};
  for (size_t i = 0; i < filter->always_count; i++)
    if (try_pattern(&p, filter->always[i])) return true;
  if (!filter->slot_count) return false;

  uint64_t const family_bits = (uint64_t{1} << (ANCHORS * GRAM_MAX)) - 1;
  if ((filter->lengths & family_bits) && probe_families(&p, false)) return true;
  if (!filter->folded_count) return false;

  char small[512];
  size_t room = name_length * MB_CUR_MAX;
  char *folded = room <= sizeof small ? small : static_cast<char *>(xmalloc(room));
  size_t folded_length = fold_text(filter->mode, name, name_length, folded);
  bool found = false;
  if (folded_length == SIZE_MAX) {
    // A name that is not made of whole characters: no folded bytes to look
    // for, so the folding patterns are all tried.
    for (size_t i = 0; !found && i < filter->folded_count; i++)
      found = try_pattern(&p, filter->folded[i]);
  } else {
    p.text = folded;
    p.text_length = folded_length;
    found = probe_families(&p, true);
  }
  if (folded != small) free(folded);
  return found;
}
