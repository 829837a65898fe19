// Every run-wide setting of diff. Each is zero, false or null before option
// parsing, written only while options are parsed and settings derived
// (options.cc), and only read afterwards.
#pragma once

#include <regex.h>
#include <cstdint>

#include "src/diff/exclude.h"

typedef int64_t lin;  // a line count or line index

// Widths and tab sizes above this are refused: the side-by-side column
// arithmetic adds a width and a tab size and doubles a tab size, so each
// must stay far enough below INT64_MAX for that to fit.
#define MAX_COLUMNS (INT64_MAX / 4)

enum output_style_value {
  STYLE_UNSET = 0,
  STYLE_NORMAL = 1,        // --normal, default
  STYLE_CONTEXT = 2,       // -c, -C, --context, -p without a style
  STYLE_UNIFIED = 3,       // -u, -U, --unified
  STYLE_ED = 4,            // -e, --ed
  STYLE_FORWARD_ED = 5,    // -f, --forward-ed
  STYLE_RCS = 6,           // -n, --rcs
  STYLE_IFDEF = 7,         // -D, --ifdef, line and group formats
  STYLE_SIDE_BY_SIDE = 8,  // -y, --side-by-side, --sidemerge-merge-assist
};

// The order matters: options compare against WS_CHANGE.
enum white_space_mode {
  WS_EXACT = 0,                       // white space is significant
  WS_TAB_EXPANSION = 1,               // -E
  WS_TRAILING = 2,                    // -Z
  WS_TAB_EXPANSION_AND_TRAILING = 3,  // -E -Z
  WS_CHANGE = 4,                      // -b
  WS_ALL = 5,                         // -w
};

// The joined -I or -F/-p patterns and the compiled pattern they fill.
struct regexp_list {
  char *pattern_text;       // patterns joined by "\\|", NUL ended; null while empty
  size_t pattern_length;    // characters in pattern_text
  size_t pattern_capacity;  // allocated size: a power of two, > pattern_length
  bool has_several;         // a second pattern has been joined
  re_pattern_buffer *compiled;  // function_regexp or ignore_regexp
};

enum line_format_index { LINE_UNCHANGED = 0, LINE_OLD = 1, LINE_NEW = 2 };
enum group_format_index { GROUP_UNCHANGED = 0, GROUP_OLD = 1, GROUP_NEW = 2, GROUP_CHANGED = 3 };

extern output_style_value output_style;  // output format; style options, default normal
extern lin context;               // context lines; -c -C -u -U, digit options, -p (3)
extern lin horizon_lines;         // common lines kept around the middle; --horizon-lines, >= context
extern uint64_t tabsize;          // tab stop distance; --tabsize, default 8; 1 to MAX_COLUMNS
extern lin sidemerge_half_width;      // side by side: width of each half column (derived)
extern lin sidemerge_column2_offset;  // side by side: column of the right half (derived)
extern white_space_mode ignore_white_space;  // -E -Z -b -w
extern bool ignore_case;          // -i
extern bool ignore_blank_lines;   // -B
extern bool strip_trailing_cr;    // --strip-trailing-cr
extern bool text;                 // -a: never binary
extern bool brief;                // -q
extern bool minimal;              // -d: minimal edit script
extern bool speed_large_files;    // -H: engine heuristic
extern bool expand_tabs;          // -t
extern bool initial_tab;          // -T
extern bool suppress_blank_empty; // --suppress-blank-empty
extern bool left_column;          // --left-column
extern bool suppress_common_lines;    // --suppress-common-lines
extern bool sidemerge_merge_assist;   // --sidemerge-merge-assist (hidden)
extern bool paginate;             // -l: through the paginator
extern bool no_dereference_symlinks;  // --no-dereference
extern bool ignore_file_name_case;    // --[no-]ignore-file-name-case
extern char const *file_label[2]; // -L, --label: shown instead of names
extern char const *starting_file; // -S: first directory entry compared
extern exclude *excluded;         // -x, -X: names left out of directory walks
extern char const *time_format;   // header time format (derived from style and LC_TIME)
extern char const *line_format[3];   // unchanged, old, new line formats
extern char const *group_format[4];  // unchanged, old, new, changed group formats
extern re_pattern_buffer function_regexp;  // -F, -p: function-line pattern
extern re_pattern_buffer ignore_regexp;    // -I: ignorable-line pattern
extern regexp_list function_regexp_list;   // the -F/-p patterns
extern regexp_list ignore_regexp_list;     // the -I patterns
extern char *switch_string;       // the option words, shell-quoted (derived)
extern bool no_diff_means_no_output;         // identical files print nothing (derived)
extern bool files_can_be_treated_as_binary;  // bytes can settle the answer (derived)
extern bool new_file;                  // -N: absent files are empty
extern bool unidirectional_new_file;   // -P: absent first files are empty
extern bool recursive;                 // -r
extern bool report_identical_files;    // -s
