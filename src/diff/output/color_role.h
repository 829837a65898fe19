// The pieces of output that colour tells apart (color.h colours them).
#pragma once

// What a coloured piece of output shows; each has a palette entry.
enum color_role {
  COLOR_HEADER = 0,    // "hd": file headers, default bold
  COLOR_RANGE = 1,     // "hk": hunk ranges, default cyan
  COLOR_FUNCTION = 2,  // "fn": function text after a range, default cyan
  COLOR_REMOVED = 3,   // "rm": lines of file 0 only, default red
  COLOR_ADDED = 4,     // "ad": lines of file 1 only, default green
  COLOR_REMOVED_EMPHASIS = 5,  // "re": what differs in a removed line, default reverse red
  COLOR_ADDED_EMPHASIS = 6,    // "ae": what differs in an added line, default reverse green
  COLOR_MOVED_OLD = 7,         // "om": removed lines added elsewhere, default bold magenta
  COLOR_MOVED_NEW = 8,         // "nm": added lines removed elsewhere, default bold cyan
  COLOR_MOVED_OLD_ALT = 9,     // "oa": the next removed block of a zebra, default bold blue
  COLOR_MOVED_NEW_ALT = 10,    // "na": the next added block of a zebra, default bold yellow
  COLOR_MOVED_OLD_DIM = 11,    // "od": the inside of a removed block, dimmed-zebra, default faint
  COLOR_MOVED_NEW_DIM = 12,    // "nd": the inside of an added block, dimmed-zebra, default faint
  COLOR_TRAILING_SPACE = 13,   // "ws": white space ending an added line, default red background
  COLOR_ROLES = 14,
};
