// The directory walk (dirs.cc): the comparison of two directories, and the
// pieces tests drive directly: one directory's names, the name order, and
// the loop test.
#pragma once

#include <cstddef>

#include "src/diff/diff.h"

// Compares the entries of the two directories of PAIR, handing each pair of
// names to HANDLER; returns the worst status.
typedef int (*pair_handler)(file_pair const *, char const *, char const *);
int diff_dirs(file_pair const *pair, pair_handler handler);
char *find_dir_file_pathname(char const *dir, char const *name);

// The names of one directory, in the order the directory delivered them.
struct name_list {
  size_t count;        // number of names
  char const **names;  // count + 1 pointers into data; the last is null
  char *data;          // the names one after the other, each NUL-ended
};

// Reads the directory named by SIDE into LIST, leaving out ".", ".." and
// excluded names; an absent side gives an empty list. False means failure
// with errno set. LIST is always safe to release with free_name_list.
bool dir_read(input_file const *side, name_list *list);
void free_name_list(name_list *list);

// The order of two names: the locale's collation (or a case-insensitive
// order under --ignore-file-name-case) until a collation fails, byte order
// after that.
int compare_names(char const *a, char const *b);
// compare_names with ties between different names broken by byte order.
int compare_names_for_qsort(void const *a, void const *b);

// True when side I of PAIR is the same directory as side I of an ancestor.
bool dir_loop(file_pair const *pair, int i);
