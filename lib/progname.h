// The program's own name, the prefix of every diagnostic.
#pragma once

extern char const *program_name;

// Stores ARGV0 for messages. A path stays a path, except that a libtool
// wrapper's ".libs/lt-NAME" becomes NAME. A null ARGV0 aborts.
void set_program_name(char const *argv0);
