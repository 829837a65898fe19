// Standard input for several pairs (standard_input.cc): each pair closes
// the descriptors it used, so a run that names "-" in more than one pair
// hands each the same text again.
#pragma once

#include <sys/types.h>

// Standard input as the run found it: a descriptor of the same file (or of
// a copy of a pipe's text) and the position to start from, or -1.
struct kept_input {
  int desc;
  off_t start;
};

kept_input keep_standard_input(void);
// Makes descriptor 0 the kept text again, at its start.
void restore_standard_input(kept_input const *kept);
void release_standard_input(kept_input *kept);
