// A cheap pre-test in front of fnmatch for a run of wildcard exclusion
// patterns: each pattern is filed under a few literal bytes that every name
// it matches must hold (at its end, at its start or anywhere), so a name is
// matched only against the patterns whose bytes it has.
#pragma once

#include <cstddef>
#include <cstdint>

struct exclude_pattern {
  char const *pattern;  // the caller's text, not copied
  int options;
};

struct filter_entry;
struct filter_slot;

struct pattern_filter {
  filter_entry *entries;  // one per pattern, by its index in the segment
  size_t entry_count;
  size_t entry_capacity;
  filter_slot *slots;  // open addressing, a power of two, at most half full
  size_t slot_capacity;
  size_t slot_count;
  size_t *always;  // patterns with no usable literal: always tried
  size_t always_count;
  size_t always_capacity;
  size_t *folded;  // every filed case-folding pattern, for names that do not fold
  size_t folded_count;
  size_t folded_capacity;
  uint64_t lengths;  // bit (family * 8 + length - 1): some pattern is filed so
  int mode;          // how the locale's characters were read when filing
};

// Files PATTERN, the next of the run (patterns are numbered in the order
// filed), under its literal bytes. REQUIRES: the locale's character type
// does not change between filing and testing.
void filter_add(pattern_filter *filter, exclude_pattern const *pattern);

// True when one of PATTERNS (the filed ones, by number) matches NAME under
// fnmatch; the same answer as trying every pattern in turn.
bool filter_matches(pattern_filter const *filter, exclude_pattern const *patterns,
                    char const *name);
