// Stub: to be written.
#include "src/diff/diff.h"

#include <cstdlib>

// Each function here consists of a bare abort(), so a call to any of them raises SIGABRT and never
// returns, whatever arguments it was given.
void message(char const *format, char const *arg1, char const *arg2) { abort(); }
void message5(char const *format, char const *arg1, char const *arg2, char const *arg3, char const *arg4) { abort(); }
void print_message_queue(void) { abort(); }
void perror_with_name(char const *name) { abort(); }
void pfatal_with_name(char const *name) { abort(); }
void fatal(char const *message_text) { abort(); }
char *concat(char const *a, char const *b, char const *c) { abort(); }
void *zalloc(size_t size) { abort(); }
