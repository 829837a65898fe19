// Reading the command line into the settings (options.cc), and the state of
// one command line while it is being read, shared by the option loop, the
// pattern lists (patterns.cc), the derivation of the dependent settings
// (derive.cc) and the operand rules (pairing.cc).
#pragma once

#include <cstdint>

#include "src/diff/cli/settings.h"

// Parses the options into the settings; returns the index of the first
// operand. Ends the run on usage errors, --help and --version.
int parse_options(int argc, char **argv);
// Settles the settings that depend on several options.
void derive_settings(int argc, char **argv, int first_operand);
// The option words shell-quoted, each after a space.
char *option_list(char **words, int count);

struct command_line_state {
  int previous_option;    // option character read last; -1 before the first
  lin digit_context;      // value built by -0 ... -9; -1 when none was given
  bool explicit_context;  // -C, -U, --context or --unified was given
  bool show_c_function;   // -p was given
  uint64_t width;         // -W; 0 until given
  char const *from_file;  // --from-file
  char const *to_file;    // --to-file
  // The words of the last --jobs option (one, or the option and its value),
  // which the header of a walk leaves out; null when there are none.
  char const *jobs_words[2];
};

extern command_line_state command_line;

// Usage error unless STYLE agrees with the style already chosen.
void specify_style(output_style_value style);
// Stores VALUE in *SLOT; usage error when *SLOT holds a different text.
void specify_value(char const **slot, char const *value, char const *option_name);
// The fnmatch flags an exclusion pattern read now is added with.
int exclude_options(void);

// Adds PATTERN to LIST when it compiles on its own; otherwise says why and
// leaves LIST as it was.
void add_regexp(regexp_list *list, char const *pattern);
// Compiles LIST's joined patterns, with a fast-scan map, for the searches.
void summarize_regexp_list(regexp_list *list);

// Prints the --help text on standard output.
void usage(void);
// Prints the --version text on standard output.
void print_version(void);
