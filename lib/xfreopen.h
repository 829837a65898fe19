// Reopening a standard stream on a named file, keeping its descriptor.
#pragma once

#include <cstdio>

FILE *xfreopen(char const *name, char const *mode, FILE *stream);
