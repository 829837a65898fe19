// The walk on several threads (workers.cc): the main thread walks the trees
// as ever, and hands each nested pair of two regular files to a pool of
// worker threads, whose output the ordered log writes in the walk's order.
#pragma once

#include "src/diff/diff.h"

// What a worker does with a pair: compares it, prints what it prints, and
// returns its status.
typedef int (*pair_task)(file_pair *pair);

// Main thread: the walk of the directory pair PAIR begins. Returns whether
// it is walked with workers; then end_walk_directory must follow.
bool begin_walk_directory(file_pair const *pair);
// Main thread: the walk of PAIR ends with STATUS from the pairs compared on
// the main thread. Returns the status to go on with: for the outermost
// directory, once everything is written, the whole walk's; else STATUS, the
// rest arriving in order through the log, which also makes the flush that
// ends a directory that differs (the caller then makes none).
int end_walk_directory(file_pair const *pair, int status);
// Main thread: hands PAIR (nested, inside a directory walked with workers)
// to a worker, which runs TASK on it and frees the pair's names. False when
// no worker can take it: the caller compares it itself.
bool hand_to_worker(file_pair const *pair, pair_task task);
