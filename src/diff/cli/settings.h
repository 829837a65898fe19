// Every run-wide setting of diff. Each is zero, false or null before option
// parsing, written only while options are parsed and settings derived
// (options.cc), and only read afterwards.
#pragma once

#include <regex.h>

#include <cstdint>

#include "lib/system.h"
#include "src/diff/compare_options.h"
#include "src/diff/tree/exclude.h"

// Widths and tab sizes above this are refused: the side-by-side column
// arithmetic adds a width and a tab size and doubles a tab size, so each
// must stay far enough below INT64_MAX for that to fit.
#define MAX_COLUMNS (INT64_MAX / 4)
// More threads than this would only wait for each other.
#define MAX_JOBS 1024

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

// The joined -I or -F/-p patterns and the compiled pattern they fill.
struct regexp_list {
  char *pattern_text;           // patterns joined by "\\|", NUL ended; null while empty
  size_t pattern_length;        // characters in pattern_text
  size_t pattern_capacity;      // allocated size: a power of two, > pattern_length
  bool has_several;             // a second pattern has been joined
  re_pattern_buffer *compiled;  // function_regexp or ignore_regexp
};

// When the output is coloured.
enum color_when_value {
  COLOR_NEVER = 0,   // --color=never, default
  COLOR_ALWAYS = 1,  // --color=always
  COLOR_AUTO = 2,  // --color, --color=auto: standard output is a terminal, NO_COLOR unset or empty
};

// Whether and how moved lines are coloured (--color-moved).
enum color_moved_mode {
  MOVED_NO = 0,            // removed and added colours only, default; --color-moved=no
  MOVED_PLAIN = 1,         // every line removed in one place and added in another
  MOVED_ZEBRA = 2,         // blocks, touching ones in turn in two colours; --color-moved
  MOVED_DIMMED_ZEBRA = 3,  // as zebra, the inside of each block dimmed
};

// How changed lines are shown word by word (--word-diff, --color-words).
enum word_diff_mode {
  WORD_DIFF_NONE = 0,       // line by line, default; --word-diff=none
  WORD_DIFF_PLAIN = 1,      // [-removed-]{+added+}; --word-diff, --word-diff=plain
  WORD_DIFF_PORCELAIN = 2,  // one run per line after ' ', '-' or '+', '~' a newline
  WORD_DIFF_COLOR = 3,      // the words coloured in place; --color-words
};

// Reports that replace the differences of every style.
enum report_format_value {
  REPORT_DIFFERENCES = 0,  // the output style's own text
  REPORT_STAT = 1,         // --stat
  REPORT_NUMSTAT = 2,      // --numstat
  REPORT_SHORTSTAT = 3,    // --shortstat
  REPORT_JSON = 4,         // --json
};

enum line_format_index { LINE_UNCHANGED = 0, LINE_OLD = 1, LINE_NEW = 2 };
enum group_format_index { GROUP_UNCHANGED = 0, GROUP_OLD = 1, GROUP_NEW = 2, GROUP_CHANGED = 3 };

struct diff_settings {
  output_style_value output_style = STYLE_UNSET;  // output format; style options, default normal
  lin context = 0;               // context lines; -c -C -u -U, digit options, -p (3)
  lin horizon_lines = 0;         // common lines kept around the middle; --horizon-lines, >= context
  uint64_t tabsize = 0;          // tab stop distance; --tabsize, default 8; 1 to MAX_COLUMNS
  lin sidemerge_half_width = 0;  // side by side: width of each half column (derived)
  lin sidemerge_column2_offset = 0;  // side by side: column of the right half (derived)
  white_space_mode ignore_white_space = WS_EXACT;         // -E -Z -b -w
  bool ignore_case = false;                               // -i
  bool ignore_blank_lines = false;                        // -B
  bool strip_trailing_cr = false;                         // --strip-trailing-cr
  bool text = false;                                      // -a: never binary
  bool brief = false;                                     // -q
  bool minimal = false;                                   // -d: minimal edit script
  bool speed_large_files = false;                         // -H: engine heuristic
  diff_algorithm_value diff_algorithm = ALGORITHM_MYERS;  // --diff-algorithm
  report_format_value report_format = REPORT_DIFFERENCES;  // --stat --numstat --shortstat --json
  lin stat_width = 0;       // --stat=WIDTH: columns of the graph's lines (0: 80)
  lin stat_name_width = 0;  // --stat=WIDTH,NAME-WIDTH: at most this for names (0: no limit)
  bool expand_tabs = false;                        // -t
  bool initial_tab = false;                        // -T
  bool suppress_blank_empty = false;               // --suppress-blank-empty
  bool left_column = false;                        // --left-column
  bool suppress_common_lines = false;              // --suppress-common-lines
  bool sidemerge_merge_assist = false;             // --sidemerge-merge-assist (hidden)
  bool sidemerge_skip_common_rows = false;         // --sidemerge-skip-common-rows (hidden)
  bool paginate = false;                           // -l: through the paginator
  // --jobs=N, else LINEWRIGHT_JOBS, else the processors this run may use;
  // derived: 1 where the output is not made pair by pair (see derive.cc)
  int jobs = 0;
  color_when_value color_when = COLOR_NEVER;       // --color[=WHEN], else LINEWRIGHT_COLOR
  bool color_output = false;  // escape sequences colour the output (derived from --color)
  // --color was given: LINEWRIGHT_COLOR is not read, and --word-diff=color
  // colours only as the option says
  bool color_given = false;
  color_moved_mode color_moved = MOVED_NO;    // --color-moved[=MODE]
  word_diff_mode word_diff = WORD_DIFF_NONE;  // --word-diff[=MODE], --color-words
  char const *word_regex_text = nullptr;      // what a word is; --word-diff-regex, --color-words=RE
  re_pattern_buffer word_regex = {};          // word_regex_text compiled (derived)
  bool no_dereference_symlinks = false;       // --no-dereference
  bool ignore_file_name_case = false;         // --[no-]ignore-file-name-case
  char const *file_label[2] = {};             // -L, --label: shown instead of names
  char const *starting_file = nullptr;        // -S: first directory entry compared
  exclude *excluded = nullptr;                // -x, -X: names left out of directory walks
  char const *time_format = nullptr;          // header time format (derived from style and LC_TIME)
  char const *line_format[3] = {};            // unchanged, old, new line formats
  char const *group_format[4] = {};           // unchanged, old, new, changed group formats
  re_pattern_buffer function_regexp = {};     // -F, -p: function-line pattern
  re_pattern_buffer ignore_regexp = {};       // -I: ignorable-line pattern
  regexp_list function_regexp_list = {};      // the -F/-p patterns
  regexp_list ignore_regexp_list = {};        // the -I patterns
  char *switch_string = nullptr;              // the option words, shell-quoted (derived)
  bool no_diff_means_no_output = false;       // identical files print nothing (derived)
  bool files_can_be_treated_as_binary = false;  // bytes can settle the answer (derived)
  bool new_file = false;                        // -N: absent files are empty
  bool unidirectional_new_file = false;         // -P: absent first files are empty
  bool recursive = false;                       // -r
  bool report_identical_files = false;          // -s
};

// The one record of them; `settings = {}` puts it back to its state before
// option parsing.
extern diff_settings settings;
