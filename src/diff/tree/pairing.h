// Operand pairing (pairing.cc): the operands of the command line, and what
// two names denote and how they are compared.
#pragma once

#include <sys/stat.h>

#include "src/diff/diff.h"

// Compares the operands as the command line asks; returns the run's status.
int compare_operands(int argc, char **argv, int first_operand);
int compare_files(file_pair const *parent, char const *name0, char const *name1);
void set_mtime_to_now(struct stat *st);
