// The run of one pair of ordinary files (two_files.cc).
#pragma once

#include "src/diff/compare_options.h"
#include "src/diff/diff.h"

struct diff_settings;

int diff_2_files(file_pair *pair);
// What the comparing stages need of FROM, the run's settings.
compare_options compare_options_from(diff_settings const *from);
// The engine over a pair whose line tables are built: allocates the change
// flags (one block, returned in *FLAG_BLOCK for the caller to free), searches,
// slides, and returns the script, last change first when REVERSE.
change_record *run_engine(input_file sides[2], compare_options const *options, bool reverse,
                          char **flag_block);
int briefly_report(int changes, input_file const sides[2]);
