// Hooks into sidemerge's internals that only tests use; besides tests, only
// the files that define them include this header.
#pragma once

// Makes the line filters count newlines with the baseline instructions even
// where wider ones exist, so that tests on any processor cover both ways.
extern bool baseline_newline_count;
