// Block-buffered line reading of the diff stream and the two input files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "lib/system.h"

// Holds up to LF_BLOCK bytes of one input; the byte at limit is always a
// newline, so a line search needs no bound check.
constexpr size_t LF_BLOCK = 65536;
struct line_filter {
  FILE *input;
  char *position;  // next unread byte
  char *buffer;    // LF_BLOCK + 1 bytes
  char *limit;     // end of the valid bytes; *limit == '\n'
};

void lf_init(line_filter *lf, FILE *input);
void lf_free(line_filter *lf);
// Reads the next block; returns its size, 0 at end of input.
size_t lf_refill(line_filter *lf);
// Copies LINES whole lines to OUTPUT; stops early at end of input. Returns
// false when what it copied ends inside a line (a last line without a
// newline).
bool lf_copy(line_filter *lf, lin lines, FILE *output);
// Consumes LINES lines; stops early at end of input.
void lf_skip(line_filter *lf, lin lines);
// The next byte, not consumed, or EOF at end of input.
int lf_peek(line_filter *lf);
// Copies what is left of the current line, through its newline, to OUTPUT,
// however long it is. Returns false when the input ends before a newline.
bool lf_copy_rest_of_line(line_filter *lf, FILE *output);
// Reads one line without its newline into BUFFER (SIZE bytes), NUL ended.
// Returns 1; 0 when the line does not fit or the input ends inside it; -1
// at end of input with nothing read.
int lf_snarf(line_filter *lf, char *buffer, size_t size);
