// The format printers: each prints an edit script of a pair in one output
// style (format_*.cc). Whatever a printer keeps between hunks is a record
// of its own, handed to its callbacks by print_script (hunks.h).
#pragma once

#include "src/diff/compare_options.h"
#include "src/diff/diff.h"

// ---- format_normal.cc: normal, ed, forward ed and RCS
void print_normal_script(input_file const sides[2], change_record *script,
                         compare_options const *options);
void print_ed_script(input_file const sides[2], change_record *script,
                     compare_options const *options);
void print_forward_ed_script(input_file const sides[2], change_record *script,
                             compare_options const *options);
void print_rcs_script(input_file const sides[2], change_record *script,
                      compare_options const *options);

// ---- format_context.cc: context and unified
void print_context_script(input_file const sides[2], change_record *script, bool unified,
                          compare_options const *options);

// ---- format_ifdef.cc: group and line formats
void print_ifdef_script(input_file const sides[2], change_record *script,
                        compare_options const *options);

// ---- format_stat.cc: --stat, --numstat, --shortstat
// Counts a pair's changes as the normal style would print them; with
// --numstat prints its line at once.
void record_text_stat(input_file const sides[2], change_record *script,
                      compare_options const *options);
void record_binary_stat(input_file const sides[2]);
// The graph and summary of --stat, or the summary of --shortstat, at the
// end of the run.
void print_statistics(void);

// ---- format_json.cc: JSON Lines
void print_json_script(input_file const sides[2], change_record *script,
                       compare_options const *options, char const *old_name, char const *new_name);

// ---- format_side.cc: side by side and the merge-assist stream
void print_sidemerge_script(input_file const sides[2], change_record *script,
                            compare_options const *options);
