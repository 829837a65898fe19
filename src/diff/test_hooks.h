// Hooks into diff's internals that only tests and debugging sessions use;
// besides tests, only the files that define them include this header.
#pragma once

#include "src/diff/diff.h"

// Makes the line stage store class numbers in 64 bits even when 32 would
// do, so that tests reach the wide tables without gigabytes of input.
extern bool force_wide_classes;

// Middles of at least this many bytes on both sides are hashed on two
// threads, one per side; tests set 0 to take that path on small inputs.
extern size_t two_thread_hashing_bytes;
