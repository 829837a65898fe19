// The lines of a text, and the hunks of diff's normal format read from
// their command lines, for tests that check an output against the files it
// describes. Header-only, so that fuzz targets use it without the test
// library.
#pragma once

#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

// The lines of TEXT, each with its newline (the last one may lack it).
inline std::vector<std::string> split_lines(std::string const &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    size_t end = nl == std::string::npos ? text.size() : nl + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// One hunk of the normal format: the lines of each file before it, and in it.
struct normal_hunk {
  long before0, count0, before1, count1;
  bool operator==(normal_hunk const &o) const {
    return before0 == o.before0 && count0 == o.count0 && before1 == o.before1 && count1 == o.count1;
  }
};

// The hunks of a normal-format output, from its command lines ("NaM",
// "N,MdK", "N,McK,L"); every other line is passed over.
inline std::vector<normal_hunk> normal_hunks(std::string const &normal) {
  std::vector<normal_hunk> hunks;
  for (std::string const &line : split_lines(normal)) {
    if (line.empty() || !isdigit(static_cast<unsigned char>(line[0]))) continue;
    char *end;
    long a = strtol(line.c_str(), &end, 10);
    long b = *end == ',' ? strtol(end + 1, &end, 10) : a;
    char op = *end++;
    long c = strtol(end, &end, 10);
    long d = *end == ',' ? strtol(end + 1, &end, 10) : c;
    if (op == 'a')
      hunks.push_back({a, 0, c - 1, d - c + 1});
    else if (op == 'd')
      hunks.push_back({a - 1, b - a + 1, c, 0});
    else
      hunks.push_back({a - 1, b - a + 1, c - 1, d - c + 1});
  }
  return hunks;
}
