// Internal to the context and unified printer (format_context*.cc): its
// two-line file header and the time stamp in it.
#pragma once

#include <ctime>

#include "src/diff/diff.h"

// Prints the file header of the pair whose output has just been opened.
void print_context_header(input_file const sides[2], bool unified);

// Formats TIME in local time with `time_format` into TEXT, or as seconds
// since the epoch, a dot and nine digits when local time cannot represent
// it or the result does not fit.
void format_file_time(char text[43], struct timespec const *time);
