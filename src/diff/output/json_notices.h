// The notices of a --json run (json_notices.cc), which the notice routines
// of messages.cc hand on.
#pragma once

// A pair-level notice of FORMAT (untranslated) and its arguments.
void print_json_notice(char const *format, char const *arg1, char const *arg2, char const *arg3,
                       char const *arg4);
// A name on SIDE only, inside DIRECTORY.
void print_json_only(int side, char const *directory, char const *name);
void print_json_error(char const *name, char const *message_text);
