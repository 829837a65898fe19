// Common includes and the few macros every unit of the suite uses:
// message translation and the shared exit statuses.
#pragma once

#include <libintl.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define _(msgid) gettext(msgid)
#define N_(msgid) msgid

// A line number or line count, in every program: 64 bits, so that no
// input a program can hold overflows it.
typedef int64_t lin;

// Exit statuses shared by all four programs.
enum {
  EXIT_SAME = 0,       // inputs are the same; trimerge: no conflicts
  EXIT_DIFFERENT = 1,  // inputs differ; trimerge: conflicts found
  EXIT_TROUBLE = 2,    // usage error, unreadable input, write failure, ...
};

// The version every program prints.
extern char const Version[];

// The package display name used by --version and --help.
extern char const package_name[];

#define LW_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
