// Pair-level notices and diff's fatal errors (messages.cc).
#pragma once

// Queues or prints a notice: FORMAT (untranslated) with up to four
// arguments.
void message(char const *format, char const *arg1, char const *arg2);
void message5(char const *format, char const *arg1, char const *arg2, char const *arg3,
              char const *arg4);
// "Only in DIRECTORY: NAME", a name found on SIDE only.
void message_only_in(int side, char const *directory, char const *name);
// Prints the notices queued while output went through the paginator.
void print_message_queue(void);
void perror_with_name(char const *name);
[[noreturn]] void pfatal_with_name(char const *name);
[[noreturn]] void fatal(char const *message_text);
