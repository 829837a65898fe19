// Every run-wide setting of trimerge: one plain record, written only while
// the command line is parsed and the output mode derived (options.cc), and
// only read afterwards. Tests reset it with `settings = {}`.
#pragma once

// How the merge brackets a conflict: the classic way of -A/-E, or one of
// the styles of --conflict-style, in which changes made identically on
// both sides are merged without a conflict.
enum conflict_style {
  CONFLICT_CLASSIC = 0,  // as the style options say
  CONFLICT_MERGE,        // mine and yours
  CONFLICT_BASE,         // mine, the older file's lines, yours
  CONFLICT_NARROW_BASE,  // as CONFLICT_BASE, lines both sides share at either end moved out
};

// How every conflict is resolved instead of being bracketed.
enum conflict_resolution {
  RESOLVE_NONE = 0,
  RESOLVE_OURS,    // mine; --ours
  RESOLVE_THEIRS,  // yours; --theirs
  RESOLVE_UNION,   // mine, then yours; --union
};

// The marker lines' length unless --marker-size says otherwise.
constexpr int DEFAULT_MARKER_SIZE = 7;
// --marker-size is refused above this: a marker line is one line, not a page.
constexpr int MAX_MARKER_SIZE = 1024;

struct trimerge_settings {
  bool text = false;      // pass -a to diff: every file is text; -a, --text
  bool show_2nd = false;  // also show OLDFILE inside brackets, bracket equal changes; -A, plain -m
  bool flagging = false;  // bracket conflicts instead of taking YOURFILE's side; -A -E -X, plain -m
  bool overlap_only = false;       // output only overlapping changes; -x, -X
  bool simple_only = false;        // output only non-overlapping changes; -3
  bool finalwrite = false;         // end an ed script with w and q; -i
  bool merge = false;              // print the merged file, not an ed script; -m
  bool initial_tab = false;        // listing text lines start with a tab, not two spaces; -T
  bool strip_trailing_cr = false;  // pass --strip-trailing-cr to diff
  bool edscript = false;  // the output is an ed script (derived: a style option without -m)
  char const *diff_program =
      "diff";  // program run to compare two files, as messages name it; --diff-program
  char const *diff_path =
      nullptr;  // what is executed: --diff-program, else the diff beside trimerge
  conflict_style style = CONFLICT_CLASSIC;        // --conflict-style, or merge for a resolution
  conflict_resolution resolution = RESOLVE_NONE;  // --ours, --theirs, --union
  int marker_size = DEFAULT_MARKER_SIZE;          // characters of each marker; --marker-size
  char const *output_file = nullptr;              // the merge goes here instead of stdout; --output
  char const *labels[3] =
      {};  // conflict-marker labels for MYFILE, OLDFILE, YOURFILE; -L, else operands
};

extern trimerge_settings settings;
