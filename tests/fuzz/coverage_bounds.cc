// Where the inline 8-bit coverage counters of the whole program lie: the
// linker-made bounds of their section. Built without coverage, because an
// instrumented unit that names these symbols makes the coverage pass rename
// its own references, which then hides every counter from the fuzzer.
#include "tests/fuzz/coverage_bounds.h"

extern "C" {
__attribute__((weak)) extern uint8_t __start___sancov_cntrs[];
__attribute__((weak)) extern uint8_t __stop___sancov_cntrs[];
}

uint8_t *coverage_counters(size_t *count) {
  if (!__start___sancov_cntrs || +__stop___sancov_cntrs <= +__start___sancov_cntrs) {
    *count = 0;
    return nullptr;
  }
  *count = __stop___sancov_cntrs - __start___sancov_cntrs;
  return __start___sancov_cntrs;
}
