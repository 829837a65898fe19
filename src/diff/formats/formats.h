// The format printers: each prints an edit script of a pair in one output
// style (format_*.cc).
#pragma once

#include <cstdio>
#include <ctime>

#include "src/diff/diff.h"

// ---- format_normal.cc: normal, ed, forward ed and RCS
void print_normal_script(input_file const sides[2], change_record *script);
void print_ed_script(input_file const sides[2], change_record *script);
void print_forward_ed_script(input_file const sides[2], change_record *script);
void print_rcs_script(input_file const sides[2], change_record *script);

// ---- format_context.cc: context and unified
void print_context_script(input_file const sides[2], change_record *script, bool unified);
// Where the last function-line search began, and the line it last found
// (INT64_MAX: none yet); both reset for each pair.
extern lin find_function_last_search;
extern lin find_function_last_match;
void mark_ignorable(input_file const sides[2], change_record *script);
change_record *find_hunk(change_record *start);
char const *find_function(char const *const *linep, lin start);
void print_context_function(FILE *out, char const *function);
void print_context_hunk(input_file const sides[2], change_record *hunk);
void print_unidiff_hunk(input_file const sides[2], change_record *hunk);
void print_context_number_range(input_file const *file, lin a, lin b);
void print_unidiff_number_range(input_file const *file, lin a, lin b);

// ---- format_context_header.cc: the context and unified file header
void print_context_header(input_file const sides[2], char const *const names[2], bool unified);
void print_context_label(char const *mark, input_file const *inf, char const *name,
                         char const *label);
char *expand_nanoseconds(char const *format, long nanoseconds);
void format_file_time(char text[43], struct timespec const *time);

// ---- format_ifdef.cc: group and line formats
void print_ifdef_script(input_file const sides[2], change_record *script);

// ---- format_side.cc: side by side and the merge-assist stream
void print_sidemerge_script(input_file const sides[2], change_record *script);
// ---- format_side_half.cc: one half of a side-by-side row
// Writes the part of LINE that fits in BOUND columns of a half starting at
// column INDENT; returns the columns reached from the start of the half.
lin print_half_line(char const *const *line, lin indent, lin bound);
// White space from column FROM to column TO (tabs unless -t); returns TO.
lin tab_from_to(lin from, lin to);
