// The default escape sequences of diff's coloured output, lines wrapped in
// them, and a check that no colour stays open across a newline. Header
// only, for the colour tests.
#pragma once

#include <string>

std::string const bold = "\33[1m", cyan = "\33[36m", red = "\33[31m", green = "\33[32m",
                  reset = "\33[m";

inline std::string hd(std::string const &s) { return bold + s + reset + "\n"; }
inline std::string hk(std::string const &s) { return cyan + s + reset + "\n"; }
inline std::string rm(std::string const &s) { return red + s + reset + "\n"; }
inline std::string ad(std::string const &s) { return green + s + reset + "\n"; }

// Where a colour is still open at the end of a line, or "" when none is:
// an open colour would bleed into the next line in a pager or terminal.
inline std::string open_color_at_newline(std::string const &out) {
  bool open = false;
  size_t line_start = 0;
  for (size_t i = 0; i < out.size(); i++) {
    if (out.compare(i, 2, "\33[") == 0) {
      size_t end = out.find('m', i);
      if (end == std::string::npos) return "unfinished sequence at byte " + std::to_string(i);
      std::string params = out.substr(i + 2, end - i - 2);
      open = !(params.empty() || params == "0");
      i = end;
    } else if (out[i] == '\n') {
      if (open) return "colour open at the end of: " + out.substr(line_start, i - line_start);
      line_start = i + 1;
    }
  }
  return open ? "colour open at the end of the output" : "";
}
