// Whether a side's status gives its true size (file_size.cc).
#pragma once

#include "src/diff/diff.h"

// Whether reading SIDE gives exactly the size in its status.
bool size_is_known(input_file const *side);
