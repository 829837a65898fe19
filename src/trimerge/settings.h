// Every run-wide setting of trimerge: one plain record, written only while
// the command line is parsed and the output mode derived (options.cc), and
// only read afterwards. Tests reset it with `settings = {}`.
#pragma once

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
  char const *labels[3] =
      {};  // conflict-marker labels for MYFILE, OLDFILE, YOURFILE; -L, else operands
};

extern trimerge_settings settings;
