// Directory comparison: reads both directories of a pair, sorts their names
// in one order, merges the two lists and hands every name to the pair
// handler, so that a tree comparison is a depth-first walk in name order.
#include "src/diff/tree/dirs.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "lib/error.h"
#include "lib/xalloc.h"
#include "src/diff/cli/settings.h"
#include "src/diff/output/messages.h"
#include "src/diff/tree/file_identity.h"

// The names of one directory, in the order the directory delivered them.
struct name_list {
  size_t count;        // number of names
  char const **names;  // count + 1 pointers into data; the last is null
  char *data;          // the names one after the other, each NUL-ended and
                       // each after a byte of its type as the listing told it
};

// The locale's order is used until a collation fails; set again by every
// sort and every search. Per thread: a worker may walk a directory that
// was a file when it was listed.
static thread_local bool locale_specific_sorting;
// A collation failed since this was last cleared; whoever made the
// comparison (a sort, a search, the merge) checks and clears it.
static thread_local bool collation_failed;

// The folders whose entries this thread is comparing, open for calls
// relative to them: an entry's name then costs the kernel one step of
// lookup instead of one per component of its path. Only so deep, since
// each level holds two descriptors.
struct listing {
  file_pair const *pair;
  int desc[2];
};
static thread_local listing current_listing = {nullptr, {-1, -1}};
static thread_local int listing_depth;
constexpr int LISTINGS_KEPT_OPEN = 64;

int listing_desc(file_pair const *dir, int side) {
  return current_listing.pair == dir ? current_listing.desc[side] : -1;
}

// The library declares strcoll pure, which lets the compiler assume that it
// leaves errno alone; calling it through this pointer keeps the errno test
// after the call.
static int (*volatile collate)(char const *, char const *) = strcoll;

static bool read_names(char const *dir_name, name_list *list) {
  DIR *dir = opendir(dir_name);
  if (!dir) return false;
  size_t allocated = 512, used = 0;
  list->data = static_cast<char *>(xmalloc(allocated));
  for (;;) {
    errno = 0;
    dirent const *entry = readdir(dir);
    if (!entry) break;
    char const *name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    if (excluded_file_name(settings.excluded, name)) continue;
    size_t length = strlen(name) + 2;
    if (allocated - used < length) {
      while (allocated - used < length) {
        if (allocated > SIZE_MAX / 2) xalloc_die();
        allocated *= 2;
      }
      list->data = static_cast<char *>(xrealloc(list->data, allocated));
    }
    list->data[used] = static_cast<char>(entry->d_type);
    memcpy(list->data + used + 1, name, length - 1);
    used += length;
    list->count++;
  }
  if (int e = errno) {
    closedir(dir);
    errno = e;
    return false;
  }
  return closedir(dir) == 0;
}

// Reads the directory named by SIDE into LIST, leaving out ".", ".." and
// excluded names; an absent side gives an empty list. False means failure
// with errno set. LIST is always safe to release with free_name_list.
static bool dir_read(input_file const *side, name_list *list) {
  list->count = 0;
  list->names = nullptr;
  list->data = nullptr;
  if (side->desc != FD_ABSENT && !read_names(side->name, list)) return false;
  list->names = static_cast<char const **>(xnmalloc(list->count + 1, sizeof *list->names));
  char const *p = list->data;
  for (size_t i = 0; i < list->count; i++) {
    list->names[i] = p + 1;
    p += strlen(p + 1) + 2;
  }
  list->names[list->count] = nullptr;
  return true;
}

static void free_name_list(name_list *list) {
  free(list->names);
  free(list->data);
  list->names = nullptr;
  list->data = nullptr;
}

// The order of two names: the locale's collation (or a case-insensitive
// order under --ignore-file-name-case) until a collation fails, byte order
// after that.
static int compare_names(char const *a, char const *b) {
  if (!locale_specific_sorting) return strcmp(a, b);
  errno = 0;
  int order = settings.ignore_file_name_case ? strcasecmp(a, b) : collate(a, b);
  if (int e = errno) {
    error(0, e, _("cannot compare file names '%s' and '%s'"), a, b);
    locale_specific_sorting = false;
    collation_failed = true;
    return strcmp(a, b);
  }
  return order;
}

// compare_names with ties between different names broken by byte order.
static int compare_names_for_qsort(void const *a, void const *b) {
  char const *x = *static_cast<char const *const *>(a);
  char const *y = *static_cast<char const *const *>(b);
  int order = compare_names(x, y);
  return order ? order : strcmp(x, y);
}

// Sorts the names of LIST from index FROM on in the current order.
static void sort_names(name_list *list, size_t from) {
  qsort(list->names + from, list->count - from, sizeof *list->names, compare_names_for_qsort);
}

// Sorts both lists in the locale's order. A collation that fails during a
// sort switches the comparisons to byte order for the rest of it, which
// leaves that list in no single order; both lists are then sorted again,
// all in byte order.
static void sort_both(name_list lists[2]) {
  locale_specific_sorting = true;
  sort_names(&lists[0], 0);
  sort_names(&lists[1], 0);
  if (collation_failed) {
    collation_failed = false;
    sort_names(&lists[0], 0);
    sort_names(&lists[1], 0);
  }
}

// True when side I of PAIR is the same directory as side I of an ancestor.
static bool dir_loop(file_pair const *pair, int i) {
  for (file_pair const *p = pair->parent; p; p = p->parent)
    if (same_file(&p->side[i].stat, &pair->side[i].stat)) return true;
  return false;
}

// Names compare equal but differ byte-wise: when the side with the smaller
// current name holds TARGET itself among the equal names after its cursor,
// move it to the cursor so that exact namesakes are paired.
static void prefer_exact_match(name_list *list, size_t cursor, char const *target) {
  char const **names = list->names;
  for (size_t j = cursor + 1; j < list->count && compare_names(names[j], target) == 0; j++) {
    int order = strcmp(names[j], target);
    if (order < 0) continue;
    if (order == 0) {
      char const *match = names[j];
      memmove(&names[cursor + 1], &names[cursor], (j - cursor) * sizeof *names);
      names[cursor] = match;
    }
    break;
  }
}

// The index of the first name of LIST not sorting before the starting file.
static size_t skip_before_starting_file(name_list const *list) {
  size_t i = 0;
  while (i < list->count && compare_names(list->names[i], settings.starting_file) < 0) i++;
  return i;
}

int diff_dirs(file_pair const *pair, pair_handler handler) {
  input_file const *side = pair->side;
  bool absent[2] = {side[0].desc == FD_ABSENT, side[1].desc == FD_ABSENT};
  if ((absent[0] || dir_loop(pair, 0)) && (absent[1] || dir_loop(pair, 1))) {
    error(0, 0, _("%s: recursive directory loop"), side[absent[0] ? 1 : 0].name);
    return EXIT_TROUBLE;
  }

  int status = EXIT_SAME;
  name_list lists[2];
  for (int i = 0; i < 2; i++) {
    if (!dir_read(&side[i], &lists[i])) {
      perror_with_name(side[i].name);
      status = EXIT_TROUBLE;
    }
  }
  if (status != EXIT_SAME) {
    free_name_list(&lists[0]);
    free_name_list(&lists[1]);
    return status;
  }

  collation_failed = false;
  sort_both(lists);

  size_t cursor[2] = {0, 0};
  if (settings.starting_file && !pair->parent) {
    cursor[0] = skip_before_starting_file(&lists[0]);
    cursor[1] = skip_before_starting_file(&lists[1]);
    if (collation_failed) {
      collation_failed = false;
      sort_names(&lists[0], 0);
      sort_names(&lists[1], 0);
      cursor[0] = skip_before_starting_file(&lists[0]);
      cursor[1] = skip_before_starting_file(&lists[1]);
    }
  }

  // The order this pair's lists were sorted in; a nested walk sorts its own
  // lists and may leave the other order behind.
  bool locale_order = locale_specific_sorting;

  // A folder that cannot be opened so leaves its entries to their full names.
  listing outer = current_listing;
  current_listing.pair = pair;
  for (int i = 0; i < 2; i++)
    current_listing.desc[i] = !absent[i] && listing_depth < LISTINGS_KEPT_OPEN
                                  ? open(side[i].name, O_PATH | O_DIRECTORY | O_CLOEXEC)
                                  : -1;
  listing_depth++;

  // Every iteration hands on at least one name and advances past it, so
  // each name of both lists reaches the handler exactly once.
  size_t const count[2] = {lists[0].count, lists[1].count};
  while (cursor[0] < count[0] || cursor[1] < count[1]) {
    int order;
    if (cursor[0] == count[0]) {
      order = 1;
    } else if (cursor[1] == count[1]) {
      order = -1;
    } else {
      char const *name0 = lists[0].names[cursor[0]];
      char const *name1 = lists[1].names[cursor[1]];
      order = compare_names(name0, name1);
      if (order == 0 && !collation_failed) {
        int bytes = strcmp(name0, name1);
        if (bytes < 0) prefer_exact_match(&lists[0], cursor[0], name1);
        if (bytes > 0) prefer_exact_match(&lists[1], cursor[1], name0);
      }
      if (collation_failed) {
        // The names not yet handed on are ordered again in byte order and
        // the merge goes on from where it stood.
        collation_failed = false;
        locale_order = false;
        sort_names(&lists[0], cursor[0]);
        sort_names(&lists[1], cursor[1]);
        continue;
      }
    }
    char const *name0 = order <= 0 ? lists[0].names[cursor[0]++] : nullptr;
    char const *name1 = order >= 0 ? lists[1].names[cursor[1]++] : nullptr;
    int entry_status = handler(pair, name0, name1);
    if (entry_status > status) status = entry_status;
    locale_specific_sorting = locale_order;
  }

  listing_depth--;
  for (int d : current_listing.desc)
    if (d >= 0) close(d);
  current_listing = outer;
  free_name_list(&lists[0]);
  free_name_list(&lists[1]);
  return status;
}

bool listed_as_regular(char const *name) { return name[-1] == static_cast<char>(DT_REG); }

char *file_name_concat(char const *dir, char const *name) {
  char const *base = last_component(dir);
  size_t base_length = strlen(base);
  while (base_length > 0 && base[base_length - 1] == '/') base_length--;
  size_t dir_length = (base - dir) + base_length;
  bool separator = base_length != 0;
  while (*name == '/') name++;
  size_t name_length = strlen(name);
  char *result = static_cast<char *>(xmalloc(dir_length + separator + name_length + 1));
  memcpy(result, dir, dir_length);
  char *p = result + dir_length;
  if (separator) *p++ = '/';
  memcpy(p, name, name_length + 1);
  return result;
}

char *find_dir_file_pathname(char const *dir, char const *name) {
  char const *match = name;
  name_list list = {0, nullptr, nullptr};
  if (settings.ignore_file_name_case && read_names(dir, &list)) {
    locale_specific_sorting = true;
    collation_failed = false;
    char const *similar = nullptr;
    char const *p = list.data + 1;
    for (size_t i = 0; i < list.count; i++, p += strlen(p) + 2) {
      if (strcmp(p, name) == 0) {
        similar = p;
        break;
      }
      if (!similar && compare_names(p, name) == 0) similar = p;
      if (collation_failed) {
        collation_failed = false;
        similar = nullptr;
        break;
      }
    }
    if (similar) match = similar;
  }
  char *result = file_name_concat(dir, match);
  free(list.data);
  return result;
}
