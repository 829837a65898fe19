// What the command line asked of sidemerge. Each value is zero, false or
// null before option parsing, written only while the command line is read,
// and only read afterwards.
#pragma once

struct sidemerge_settings {
  // The merged output file (-o, --output); null: no merge, run diff -y instead.
  char const *output;
  // Hide unchanged runs (-s, --suppress-common-lines); passed on to diff -y,
  // and the starting value of the merge loop's s/v toggle.
  bool suppress_common_lines;
  // What is executed for diff (diffargv's element 0 names it in messages):
  // --diff-program's argument, else the diff beside sidemerge.
  char const *diff_path;
};

extern sidemerge_settings settings;
