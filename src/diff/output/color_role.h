// The pieces of output that colour tells apart (color.h colours them).
#pragma once

// What a coloured piece of output shows; each has a palette entry.
enum color_role {
  COLOR_HEADER = 0,    // "hd": file headers, default bold
  COLOR_RANGE = 1,     // "hk": hunk ranges, default cyan
  COLOR_FUNCTION = 2,  // "fn": function text after a range, default cyan
  COLOR_REMOVED = 3,   // "rm": lines of file 0 only, default red
  COLOR_ADDED = 4,     // "ad": lines of file 1 only, default green
  COLOR_ROLES = 5,
};
