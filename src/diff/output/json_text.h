// Writing the members of diff's JSON Lines objects (json_text.cc).
#pragma once

#include <cstddef>
#include <cstdio>

// "KEY": TEXT, or "KEY_base64": its bytes when it is not UTF-8.
void put_text_member(FILE *out, char const *key, char const *text, size_t length);
// The start of a pair's object: {"old": {"path": ...}, "new": {...},
// "status": "STATUS"; the caller adds members and the closing brace.
void put_pair_start(FILE *out, char const *old_name, char const *new_name, char const *status);
