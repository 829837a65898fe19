// Quoting of texts for messages (locale style) and for shell words.
#pragma once

#include <cstddef>

// TEXT quoted in the locale style; the result lives in slot N's buffer
// until slot N is used again.
char const *quote_n(int n, char const *text);
char const *quote(char const *text);

// TEXT quoted for the POSIX shell when it needs quoting, else unchanged.
// Returns a newly allocated text.
char *shell_quote(char const *text);
// Writes the shell-quoted form of TEXT into BUF (of SIZE bytes, NUL ended
// when SIZE > 0) and returns the length it needs, excluding the NUL.
size_t shell_quote_buf(char *buf, size_t size, char const *text);
