// The coverage counters of a fuzz target, for targets that run the code
// under test in a child process and hand its coverage back to the parent.
#pragma once

#include <cstddef>
#include <cstdint>

// The first counter, and their number in *COUNT; null when there are none.
uint8_t *coverage_counters(size_t *count);
