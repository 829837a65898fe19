// What the comparing stages read of the command line: the input and line
// stages, the engine and the hunk analysis take this record, const, and
// never the run's settings. The run of a pair builds it once from them
// (two_files.cc); a test or another caller can fill one of its own.
#pragma once

#include <regex.h>

#include <cstdint>

#include "lib/system.h"

// The order matters: options compare against WS_CHANGE.
enum white_space_mode {
  WS_EXACT = 0,                       // white space is significant
  WS_TAB_EXPANSION = 1,               // -E
  WS_TRAILING = 2,                    // -Z
  WS_TAB_EXPANSION_AND_TRAILING = 3,  // -E -Z
  WS_CHANGE = 4,                      // -b
  WS_ALL = 5,                         // -w
};

// How the engine chooses the lines that match.
enum diff_algorithm_value {
  ALGORITHM_MYERS = 0,      // the default search
  ALGORITHM_MINIMAL = 1,    // a shortest script, as -d finds
  ALGORITHM_PATIENCE = 2,   // anchored on lines unique on both sides
  ALGORITHM_HISTOGRAM = 3,  // anchored on the least repeated common lines
};

struct compare_options {
  // ---- reading
  bool text = false;               // -a: never compared as bytes
  bool strip_trailing_cr = false;  // --strip-trailing-cr
  // A large regular file may be mapped instead of read. Off when other
  // pairs follow this one: a mapped file that another process shortens
  // can only end the whole run, where a read just ends early.
  bool map_large_files = true;
  // The pair may start threads of its own (side 1 hashed beside side 0).
  // Off on the workers of a walk: every core has a pair already, and the
  // diagnostics of such a thread could not wait their turn in the walk's
  // output.
  bool helper_threads = true;
  // ---- lines: which lines are equal
  white_space_mode white_space = WS_EXACT;  // -E -Z -b -w
  bool ignore_case = false;                 // -i
  uint64_t tabsize = 8;                     // tab stops for -E; 1 to MAX_COLUMNS
  // The style reads lines as an ed script does (-e, -f): the appended
  // newline of an incomplete last line then counts as part of the line.
  bool ed_like = false;
  // ---- lines: which lines the output can show
  lin context = 0;        // unchanged lines shown around a change
  lin horizon_lines = 0;  // common lines kept around the middle; >= context
  // Only hunks and their context are printed (not the whole files, as the
  // side-by-side and if-then-else styles can), so the tables may leave out
  // common lines beyond the context.
  bool only_hunks_shown = true;
  // A function-line pattern (-F, -p) searches the whole common prefix.
  bool function_lines = false;
  // ---- engine
  diff_algorithm_value algorithm = ALGORITHM_MYERS;  // --diff-algorithm
  bool minimal = false;                              // -d: a minimal edit script
  bool speed_large_files = false;                    // -H: give up on costly stretches sooner
  // ---- hunks: which changes are ignorable
  bool ignore_blank_lines = false;  // -B
  // -I: the compiled patterns, or null. Not const: the matcher builds its
  // fast map inside on first use.
  re_pattern_buffer *ignore_regexp = nullptr;
};
