// The records one diff comparison works on, shared by every stage of a run.
// Settings are in settings.h; each stage that others call has a header of
// its own (input.h, lines.h, engine.h, hunks.h, output.h, formats.h ...).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>

#include "lib/system.h"

// Markers in input_file::desc besides open descriptors (0 or more).
enum {
  FD_ABSENT = -1,      // nothing on this side; reads as an empty file
  FD_NOT_OPENED = -2,  // status known, not opened yet
  // -3 - e: the status could not be obtained; e is the error number
};

// One side of a comparison. Line index 0 is the first line after the common
// prefix; negative indices hold retained prefix lines.
struct input_file {
  int desc;                  // descriptor or marker
  char const *name;          // name used in messages
  struct stat stat;          // status; for stdin, size is the unread rest
  char *buffer;              // the whole file, 8-byte aligned
  size_t buffer_size;        // allocated size; >= byte_count + 9 once read
  size_t mapped_size;        // length of the private mapping behind buffer; 0 when allocated
  bool mapping_read;         // every page of the mapping has been read in
  size_t unwritten_bytes;    // bytes from the mapping's start that nothing wrote into
  bool never_map;            // read this side, never map it
  size_t byte_count;         // data bytes in buffer
  bool at_eof;               // a read came back short, or failed
  int read_error;            // error number of a failed read (reported), or 0
  bool missing_newline;      // the last line had no newline; one was appended
  char const *prefix_end;    // first byte after the common prefix
  lin prefix_lines;          // prefix lines not compared
  char const *suffix_begin;  // first byte of the common suffix not compared
  char const **line_starts;  // start of line i; entry i+1 ends line i
  lin line_starts_base;      // lowest valid index (0 or negative)
  lin middle_lines;          // lines hashed and compared
  lin valid_lines;           // entries from 0 that begin a line
  lin line_capacity;         // allocated entries from index 0
  // Class numbers are narrow_class entries when narrow_classes is set
  // (the pair's lines all fit in 32 bits), else lin; equal on both sides.
  bool narrow_classes;
  void *line_class;    // class of each middle line
  lin class_count;     // classes plus one; equal on both sides
  void *kept_class;    // classes of the lines kept for the search
  lin kept_count;      // how many were kept
  char *change_flags;  // per middle line: deleted (side 0) / inserted (side 1)
};

typedef uint32_t narrow_class;

// The width of one class number of FILE's tables.
inline size_t class_size(input_file const *file) {
  return file->narrow_classes ? sizeof(narrow_class) : sizeof(lin);
}

// Entry I of TABLE, a class table of FILE's width.
inline lin class_at(input_file const *file, void const *table, lin i) {
  return file->narrow_classes ? static_cast<narrow_class const *>(table)[i]
                              : static_cast<lin const *>(table)[i];
}

// One pair of names being compared; the local record of compare_files.
struct file_pair {
  input_file side[2];
  file_pair const *parent;  // the enclosing directory pair; null at top level
};

// One element of the edit script.
struct change_record {
  change_record *link;  // next element
  lin inserted;         // lines of side 1 inserted here
  lin deleted;          // lines of side 0 deleted here
  lin line0;            // first line deleted from side 0 (or insertion point)
  lin line1;            // first line inserted from side 1 (or position)
  bool ignore;          // set by the context printers: made only of ignorable lines
};
