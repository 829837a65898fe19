// The output channel of one pair (output.cc, paginator.cc) and the
// printing of lines and names.
#pragma once

#include <cstdio>

#include "src/diff/diff.h"
#include "src/diff/output/color_role.h"
#include "src/diff/output/words.h"

// Per thread (see ordered_log.h). Local-exec, as diff is never a shared
// object: the initial-exec access, which the linker rewrites, trips the
// sanitizers' null check.
extern thread_local FILE *outfile __attribute__((tls_model("local-exec")));
extern char const change_letter[4];
void setup_output(char const *name0, char const *name1, bool recursive_pair);
// Opens the pair's output on its first use: standard output (after the
// "diff ..." line of a recursive run) or the paginator. Returns true for
// the call that opened it, after which a style prints its file header.
bool begin_output(void);
// The name of SIDE of the pair set up last, as setup_output was given it.
char const *output_name(int side);
void finish_output(void);
// The pair's output ends inside a line; on standard output, whatever comes
// next starts with the newline that ends it.
void note_open_line(void);
// Whether LINE (a line table position) ends with its newline. Only the
// last line of a file can lack one, and that line can be empty: once
// --strip-trailing-cr has taken a lone final carriage return, nothing is
// left before the appended newline that the line's end excludes. The byte
// before such a line's end is the previous line's newline, or no byte of
// the buffer at all, so an empty line never counts as complete.
inline bool line_has_newline(char const *const *line) {
  return line[1] != line[0] && line[1][-1] == '\n';
}
void print_1_line(char const *line_flag, char const *const *line);
// Prints LINE as print_1_line does; while colours are on, in ROLE's colour,
// opened before LINE_FLAG and closed before the line's newline. With a null
// LINE_FLAG the caller has opened the colour and written its own flag.
void print_1_colored_line(color_role role, char const *line_flag, char const *const *line);
// How a changed line is coloured beyond its role: the parts that differ
// from the line it is paired with, and white space before its end.
struct line_paint {
  color_role role;           // the line's colour
  color_role emphasis;       // the colour of PARTS
  word_token const *parts;   // bytes of the line to emphasise, in order, apart
  lin part_count;
  bool trailing_space;       // white space (carriage returns too) ending the line is shown
};
// Prints LINE as print_1_colored_line does, painted as PAINT says.
void print_1_painted_line(line_paint const *paint, char const *line_flag,
                          char const *const *line);
void output_1_line(char const *base, char const *limit, char const *flag_format,
                   char const *line_flag);
char const *c_escape(char const *text);

// ---- paginator.cc
// Starts the paginator with HEADER as its title; returns the pipe into it.
FILE *open_paginator(char const *header);
// Closes OUT and waits for the paginator; ends the run when it failed.
void close_paginator(FILE *out);
