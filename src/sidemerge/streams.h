// Stream operations that end the program, with its clean-up, when they
// fail: a merge must never go on after losing input or output.
#pragma once

#include <cstddef>
#include <cstdio>

FILE *ck_fopen(char const *name, char const *mode);
void ck_fclose(FILE *stream);
size_t ck_fread(char *buffer, size_t size, FILE *stream);
void ck_fwrite(char const *buffer, size_t size, FILE *stream);
void ck_fflush(FILE *stream);
