// The directory walk (dirs.cc): the comparison of two directories, and the
// names of the files in them.
#pragma once

#include <cstddef>

#include "src/diff/diff.h"

// Compares the entries of the two directories of PAIR, handing each pair of
// names to HANDLER; returns the worst status.
typedef int (*pair_handler)(file_pair const *, char const *, char const *);
int diff_dirs(file_pair const *pair, pair_handler handler);
// Whether the listing that gave NAME (a name diff_dirs handed to its
// handler) told it to be a regular file; a listing may not tell.
bool listed_as_regular(char const *name);
// A descriptor of side SIDE of the directory pair DIR, for calls relative
// to it, while this thread compares DIR's entries; else -1.
int listing_desc(file_pair const *dir, int side);
// The name of the file in directory DIR that NAME (a file of another
// directory) stands for.
char *find_dir_file_pathname(char const *dir, char const *name);
// DIR and NAME joined by one slash; a new string.
char *file_name_concat(char const *dir, char const *name);
