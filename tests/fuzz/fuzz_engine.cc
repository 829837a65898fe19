// Fuzz target for diff's line comparison: a mode byte and two inputs go
// through reading, line splitting, hashing and the difference engine, and
// the edit script (and its normal, context, unified or line-format
// printing, plain or coloured) must turn input 1 into input 2; the
// side-by-side merge-assist stream must describe both inputs block by
// block. Input layout: mode byte, format byte, FILE1, a NUL byte, FILE2.
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>
#include <vector>

#include "lib/xalloc.h"
#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/engine/engine.h"
#include "src/diff/formats/formats.h"
#include "src/diff/input/input.h"
#include "src/diff/input/mapping.h"
#include "src/diff/lines/lines.h"
#include "src/diff/output/color.h"
#include "src/diff/output/output.h"
#include "src/diff/pair/two_files.h"
#include "src/diff/test_hooks.h"
#include "tests/support/lines.h"

// A failed check: say which, then abort so that libFuzzer keeps the input.
#define CHECK(cond)                                                                   \
  do {                                                                                \
    if (!(cond)) {                                                                    \
      fprintf(stderr, "fuzz_engine: check failed at line %d: %s\n", __LINE__, #cond); \
      abort();                                                                        \
    }                                                                                 \
  } while (0)

namespace {

// Inputs with more lines than this skip the quadratic minimality check.
constexpr size_t dp_line_limit = 400;

bool incomplete(std::string const &line) { return line.empty() || line.back() != '\n'; }

int memory_file(char const *name, std::string const &data) {
  int fd = memfd_create(name, 0);
  CHECK(fd >= 0);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t w = write(fd, data.data() + done, data.size() - done);
    CHECK(w > 0);
    done += w;
  }
  CHECK(lseek(fd, 0, SEEK_SET) == 0);
  return fd;
}

// Length of a longest common subsequence of two class sequences.
lin lcs_length(lin const *a, lin n, lin const *b, lin m) {
  std::vector<lin> row(m + 1, 0), next(m + 1, 0);
  for (lin i = n - 1; i >= 0; i--) {
    for (lin j = m - 1; j >= 0; j--) {
      next[j] = a[i] == b[j] ? row[j + 1] + 1 : std::max(row[j], next[j + 1]);
    }
    std::swap(row, next);
  }
  return row[0];
}

// Applies a normal-format script to LINES; false when it does not parse or
// does not fit.
bool apply_normal(std::string const &script, std::vector<std::string> const &lines,
                  std::vector<std::string> *result) {
  std::vector<std::string> out;
  size_t pos = 0;  // lines of the old file copied or consumed so far
  size_t at = 0;
  auto number = [&](long *v) {
    if (at >= script.size() || script[at] < '0' || script[at] > '9') return false;
    *v = 0;
    while (at < script.size() && script[at] >= '0' && script[at] <= '9')
      *v = *v * 10 + (script[at++] - '0');
    return true;
  };
  auto body = [&](char flag, std::vector<std::string> *got) {
    while (at + 1 < script.size() && script[at] == flag && script[at + 1] == ' ') {
      size_t nl = script.find('\n', at);
      if (nl == std::string::npos) return false;
      std::string text = script.substr(at + 2, nl + 1 - (at + 2));
      at = nl + 1;
      static std::string const no_newline = "\\ No newline at end of file\n";
      if (script.compare(at, no_newline.size(), no_newline) == 0) {
        text.pop_back();
        at += no_newline.size();
      }
      got->push_back(text);
    }
    return true;
  };
  while (at < script.size()) {
    long a, b, c, d;
    if (!number(&a)) return false;
    b = a;
    if (script[at] == ',') {
      at++;
      if (!number(&b)) return false;
    }
    if (at >= script.size()) return false;
    char op = script[at++];
    if (!number(&c)) return false;
    d = c;
    if (at < script.size() && script[at] == ',') {
      at++;
      if (!number(&d)) return false;
    }
    if (at >= script.size() || script[at++] != '\n') return false;
    std::vector<std::string> old_text, new_text;
    if (!body('<', &old_text)) return false;
    if (op == 'c') {
      if (script.compare(at, 4, "---\n") != 0) return false;
      at += 4;
    }
    if (!body('>', &new_text)) return false;
    size_t first = op == 'a' ? a : a - 1;  // old lines before the hunk
    if (first < pos || first > lines.size()) return false;
    while (pos < first) out.push_back(lines[pos++]);
    if (op != 'a') {
      if (static_cast<size_t>(b - a + 1) != old_text.size()) return false;
      for (auto const &t : old_text) {
        if (pos >= lines.size() || lines[pos] != t) return false;
        pos++;
      }
    }
    if (op != 'd' && static_cast<size_t>(d - c + 1) != new_text.size()) return false;
    for (auto const &t : new_text) out.push_back(t);
  }
  while (pos < lines.size()) out.push_back(lines[pos++]);
  *result = out;
  return true;
}

// Applies the hunks of a unified diff (without its file header) to LINES;
// false when they do not parse, do not match or do not fit.
bool apply_unified(std::string const &script, std::vector<std::string> const &lines,
                   std::vector<std::string> *result) {
  std::vector<std::string> out;
  size_t pos = 0, at = 0;
  auto range = [&](char sign, long *start, long *count) {
    if (at >= script.size() || script[at] != sign) return false;
    at++;
    char *end;
    *start = strtol(script.c_str() + at, &end, 10);
    *count = 1;
    at = end - script.c_str();
    if (script[at] == ',') {
      *count = strtol(script.c_str() + at + 1, &end, 10);
      at = end - script.c_str();
    }
    return true;
  };
  while (at < script.size()) {
    long a, b, c, d;
    if (script.compare(at, 3, "@@ ") != 0) return false;
    at += 3;
    if (!range('-', &a, &b) || script.compare(at, 1, " ") != 0) return false;
    at++;
    if (!range('+', &c, &d) || script.compare(at, 4, " @@\n") != 0) return false;
    at += 4;
    size_t first = b == 0 ? a : a - 1;
    if (first < pos || first > lines.size()) return false;
    while (pos < first) out.push_back(lines[pos++]);
    long old_seen = 0, new_seen = 0;
    while (at < script.size() && (script[at] == ' ' || script[at] == '-' || script[at] == '+')) {
      char kind = script[at];
      size_t nl = script.find('\n', at);
      if (nl == std::string::npos) return false;
      std::string text = script.substr(at + 1, nl - at);
      at = nl + 1;
      static std::string const no_newline = "\\ No newline at end of file\n";
      if (script.compare(at, no_newline.size(), no_newline) == 0) {
        text.pop_back();
        at += no_newline.size();
      }
      if (kind != '+') {
        if (pos >= lines.size() || lines[pos] != text) return false;
        if (kind == ' ') out.push_back(text);
        pos++;
        old_seen++;
      }
      if (kind != '-') {
        if (kind == '+') out.push_back(text);
        new_seen++;
      }
    }
    if (old_seen != b || new_seen != d) return false;
  }
  while (pos < lines.size()) out.push_back(lines[pos++]);
  *result = out;
  return true;
}

// Applies the hunks of a context diff (without its file header) to LINES.
// A section whose side has no changes is left out, and a one-number range
// is one line or, when the side has no lines in the hunk, the line before.
bool apply_context(std::string const &script, std::vector<std::string> const &lines,
                   std::vector<std::string> *result) {
  std::vector<std::string> out;
  size_t pos = 0, at = 0;
  auto expect = [&](char const *text) {
    size_t n = strlen(text);
    if (script.compare(at, n, text) != 0) return false;
    at += n;
    return true;
  };
  auto range = [&](long *start, long *end, bool *single) {
    char *stop;
    *start = strtol(script.c_str() + at, &stop, 10);
    *end = *start;
    *single = *stop != ',';
    if (!*single) *end = strtol(stop + 1, &stop, 10);
    at = stop - script.c_str();
  };
  // One section: lines flagged by two characters, "X text".
  auto section = [&](std::vector<std::pair<char, std::string>> *got) {
    while (at + 1 < script.size() && script[at + 1] == ' ' &&
           (script[at] == ' ' || script[at] == '-' || script[at] == '+' || script[at] == '!')) {
      size_t nl = script.find('\n', at);
      if (nl == std::string::npos) return false;
      std::string text = script.substr(at + 2, nl + 1 - (at + 2));
      char flag = script[at];
      at = nl + 1;
      static std::string const no_newline = "\\ No newline at end of file\n";
      if (script.compare(at, no_newline.size(), no_newline) == 0) {
        text.pop_back();
        at += no_newline.size();
      }
      got->emplace_back(flag, text);
    }
    return true;
  };
  // Where a range starts, given how many lines of the side the hunk holds.
  auto first_line = [](long start, long end, bool single, size_t count) -> long {
    if (!single) return end - start + 1 == static_cast<long>(count) ? start - 1 : -1;
    return count == 0 ? start : count == 1 ? start - 1 : -1;
  };
  while (at < script.size()) {
    long a, b, c, d;
    bool single0, single1;
    std::vector<std::pair<char, std::string>> old_section, new_section;
    if (!expect("***************\n*** ")) return false;
    range(&a, &b, &single0);
    if (!expect(" ****\n") || !section(&old_section) || !expect("--- ")) return false;
    range(&c, &d, &single1);
    if (!expect(" ----\n") || !section(&new_section)) return false;
    std::vector<std::string> old_lines, new_lines;
    for (auto const &l : old_section) {
      if (l.first == '+') return false;
      old_lines.push_back(l.second);
      if (new_section.empty() && l.first == ' ') new_lines.push_back(l.second);
    }
    for (auto const &l : new_section) {
      if (l.first == '-') return false;
      new_lines.push_back(l.second);
      if (old_section.empty() && l.first == ' ') old_lines.push_back(l.second);
    }
    long first = first_line(a, b, single0, old_lines.size());
    if (first_line(c, d, single1, new_lines.size()) < 0) return false;
    if (first < static_cast<long>(pos) || first > static_cast<long>(lines.size())) return false;
    while (static_cast<long>(pos) < first) out.push_back(lines[pos++]);
    for (auto const &t : old_lines) {
      if (pos >= lines.size() || lines[pos] != t) return false;
      pos++;
    }
    out.insert(out.end(), new_lines.begin(), new_lines.end());
  }
  while (pos < lines.size()) out.push_back(lines[pos++]);
  *result = out;
  return true;
}

// The columns of the side-by-side layout for a width and a tab stop, as
// the option settling derives them.
struct side_layout {
  lin width, half, gutter, column2;
};

side_layout make_side_layout(lin width, bool expand) {
  lin t = expand ? 1 : 8;
  lin offset = (width + t + 3) / (2 * t) * t;
  lin half = std::max<lin>(0, std::min(offset - 3, width - offset));
  lin column2 = half ? offset : width;
  return {width, half, (half + column2 - 1) / 2, column2};
}

// Draws one row as a terminal in the C locale would (tabs every 8 columns,
// bytes that are no character and control characters take no column) and
// checks that text stays inside the two halves and that the gutter column
// shows one of MARKS (' ': nothing at all).
void check_side_row(std::string const &row, side_layout const &l, char const *marks) {
  std::vector<char> cells;
  lin column = 0;
  for (size_t i = 0; i < row.size(); i++) {
    char c = row[i];
    if (c == '\t') {
      column = (column / 8 + 1) * 8;
    } else if (c == '\r') {
      column = 0;
    } else if (c == '\b') {
      if (column) column--;
    } else {
      wchar_t wc;
      mbstate_t state = {};
      if (mbrtowc(&wc, &row[i], 1, &state) == 1 && wcwidth(wc) > 0) {
        CHECK(c == ' ' || column < l.half || column == l.gutter ||
              (column >= l.column2 && column < l.column2 + l.half));
        if (static_cast<lin>(cells.size()) <= column) cells.resize(column + 1, ' ');
        if (c != ' ') cells[column] = c;
        column++;
      }
    }
  }
  char shown = l.gutter < static_cast<lin>(cells.size()) ? cells[l.gutter] : ' ';
  CHECK(strchr(marks, shown) != nullptr);
}

// Prints the pair side by side with the merge-assist stream and walks it:
// each block line is followed by max(A, B) rows, the "c" blocks are the
// script's changes in order, the "i" blocks hold equal lines, and together
// the blocks consume both inputs.
void check_side_stream(input_file const sides[2], change_record *script,
                       std::vector<std::string> const lines[2], side_layout const &l,
                       bool left_column, bool suppress, compare_options const *options) {
  char *printed = nullptr;
  size_t printed_size = 0;
  outfile = open_memstream(&printed, &printed_size);
  CHECK(outfile);
  print_sidemerge_script(sides, script, options);
  CHECK(fclose(outfile) == 0);
  outfile = nullptr;
  std::string const out(printed, printed_size);
  free(printed);

  // A row holds no newline but its last byte; only the last row may lack it.
  std::vector<std::string> rows;
  for (size_t start = 0; start < out.size();) {
    size_t nl = out.find('\n', start);
    if (nl == std::string::npos) nl = out.size();
    rows.push_back(out.substr(start, nl - start));
    start = nl + 1;
  }
  bool const open_end = !out.empty() && out.back() != '\n';

  lin const prefix = sides[0].prefix_lines;
  lin const middle0 = sides[0].middle_lines;
  change_record const *change = script;
  lin used0 = 0, used1 = 0;
  for (size_t r = 0; r < rows.size();) {
    std::string const &block = rows[r++];
    CHECK(!(open_end && r == rows.size()));
    CHECK(block.size() >= 4 && (block[0] == 'i' || block[0] == 'c'));
    size_t comma = block.find(',');
    CHECK(comma != std::string::npos);
    lin count[2];
    std::string const parts[2] = {block.substr(1, comma - 1), block.substr(comma + 1)};
    for (int f = 0; f < 2; f++) {
      std::string const &digits = parts[f];
      CHECK(!digits.empty() && digits.size() < 10);
      CHECK(digits.find_first_not_of("0123456789") == std::string::npos);
      CHECK(digits == "0" || digits[0] != '0');
      count[f] = std::stol(digits);
    }
    CHECK(used0 + count[0] <= static_cast<lin>(lines[0].size()));
    CHECK(used1 + count[1] <= static_cast<lin>(lines[1].size()));
    lin const rows_due = std::max(count[0], count[1]);
    CHECK(r + rows_due <= rows.size());

    bool const changed = block[0] == 'c';
    if (changed) {
      CHECK(change);
      if (!suppress) {
        CHECK(change->line0 + prefix == used0 && change->line1 + prefix == used1);
      }
      CHECK(change->deleted == count[0] && change->inserted == count[1]);
      change = change->link;
    } else {
      CHECK(!suppress && count[0] == count[1]);
      for (lin k = 0; k < count[0]; k++) {
        lin i0 = used0 + k - prefix, i1 = used1 + k - prefix;
        if (i0 >= 0 && i0 < middle0) {
          CHECK(i1 >= 0 && i1 < sides[1].middle_lines);
          CHECK(class_at(&sides[0], sides[0].line_class, i0) ==
                class_at(&sides[1], sides[1].line_class, i1));
        } else {
          CHECK(lines[0][used0 + k] == lines[1][used1 + k]);
        }
      }
    }

    lin const paired = std::min(count[0], count[1]);
    char const *const rest = count[0] > count[1] ? (changed ? "<" : "(") : (changed ? ">" : ")");
    for (lin k = 0; k < rows_due; k++) {
      char const *marks = k >= paired ? rest : changed ? "|/\\" : left_column ? "(" : " ";
      check_side_row(rows[r + k], l, marks);
    }
    r += rows_due;
    used0 += count[0];
    used1 += count[1];
  }
  CHECK(!change);
  if (!suppress) {
    CHECK(used0 == static_cast<lin>(lines[0].size()));
    CHECK(used1 == static_cast<lin>(lines[1].size()));
  }
}

// OUT with its colour sequences taken out. Every sequence must be one of
// the palette's, and each colour must be closed before the line's newline.
std::string without_colors(std::string const &out) {
  std::string plain;
  bool open = false;
  for (size_t i = 0; i < out.size(); i++) {
    if (out[i] == '\33') {
      bool known = false;
      for (int role = 0; role < COLOR_ROLES && !known; role++) {
        for (char const *sequence : {color_open[role], color_close[role]}) {
          size_t length = strlen(sequence);
          if (length && out.compare(i, length, sequence) == 0) {
            open = sequence == color_open[role];
            i += length - 1;
            known = true;
            break;
          }
        }
      }
      CHECK(known);
      continue;
    }
    if (out[i] == '\n') CHECK(!open);
    plain += out[i];
  }
  CHECK(!open);
  return plain;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  if (size < 2) return 0;
  unsigned const mode = data[0];
  // Format byte: bits 0-1 the printer, bits 2-4 the context lines, bit 5
  // the context format instead of the unified one. With bit 6 the printer
  // is side by side instead: bit 0 suppresses common lines, bit 1 prints
  // the left column only, bits 2-4 pick the width, bit 5 expands tabs.
  // Bit 7 colours the output of the styles that have colours.
  enum { PRINT_NORMAL, PRINT_UNIFIED, PRINT_NEW_LINES, PRINT_OLD_LINES };
  bool const side_by_side = data[1] & 64;
  int const printer = side_by_side ? PRINT_NORMAL : data[1] & 3;
  bool const with_context = printer == PRINT_UNIFIED;
  bool const unified = with_context && !(data[1] & 32);
  bool const line_formats = printer == PRINT_NEW_LINES || printer == PRINT_OLD_LINES;
  lin const context_lines = (data[1] >> 2) & 7;
  std::string rest(reinterpret_cast<char const *>(data) + 2, size - 2);
  size_t cut = rest.find('\0');
  std::string text0 = cut == std::string::npos ? rest : rest.substr(0, cut);
  std::string text1 = cut == std::string::npos ? std::string() : rest.substr(cut + 1);

  // Modes 6 and 7 are 0 and 1 again with the classes stored in 64 bits, as
  // only inputs of gigabytes would otherwise have them.
  force_wide_classes = (mode & 7) >= 6;
  // Settings as option parsing would leave them for
  // `diff -a [MODE] [-U CONTEXT] F1 F2`.
  white_space_mode const ws = static_cast<white_space_mode>((mode & 7) % 6);
  settings.output_style = unified        ? STYLE_UNIFIED
                          : with_context ? STYLE_CONTEXT
                          : line_formats ? STYLE_IFDEF
                          : side_by_side ? STYLE_SIDE_BY_SIDE
                                         : STYLE_NORMAL;
  settings.ignore_white_space = ws;
  settings.ignore_case = mode & 8;
  settings.minimal = mode & 16;
  settings.speed_large_files = mode & 32;
  settings.context = with_context ? context_lines : 0;
  settings.horizon_lines = std::max<lin>(mode >> 6, settings.context);
  settings.tabsize = 8;
  settings.text = true;
  // Line formats that print every line of one side reproduce that side.
  static char const *const keep_new[3] = {"%L", "", "%L"};
  static char const *const keep_old[3] = {"%L", "%L", ""};
  for (int i = 0; i < 3; i++)
    settings.line_format[i] = printer == PRINT_NEW_LINES ? keep_new[i] : keep_old[i];
  settings.group_format[GROUP_UNCHANGED] = "%=";
  settings.group_format[GROUP_OLD] = "%<";
  settings.group_format[GROUP_NEW] = "%>";
  settings.group_format[GROUP_CHANGED] = "%<%>";
  settings.no_diff_means_no_output = !line_formats;
  static lin const side_widths[8] = {1, 2, 7, 12, 20, 41, 80, 130};
  side_layout const layout = make_side_layout(side_widths[(data[1] >> 2) & 7], data[1] & 32);
  settings.expand_tabs = side_by_side && (data[1] & 32);
  settings.suppress_common_lines = side_by_side && (data[1] & 1);
  settings.left_column = side_by_side && (data[1] & 2);
  settings.sidemerge_merge_assist = side_by_side;
  settings.sidemerge_half_width = layout.half;
  settings.sidemerge_column2_offset = layout.column2;
  // Side by side prints every line unless common lines are suppressed, so
  // the line tables then keep the whole prefix and suffix.
  if (side_by_side) settings.no_diff_means_no_output = settings.suppress_common_lines;
  settings.files_can_be_treated_as_binary = false;
  // Bit 7 of the format byte asks for colour. Inputs with escape bytes of
  // their own stay plain, so that every sequence in the output is ours.
  settings.color_when =
      (data[1] & 128) && rest.find('\33') == std::string::npos ? COLOR_ALWAYS : COLOR_NEVER;
  derive_colors();
  compare_options const options = compare_options_from(&settings);
  bool const exact = ws == WS_EXACT && !settings.ignore_case;
  // The incomplete last line keeps a class of its own in these modes.
  bool const incomplete_apart = ws == WS_EXACT || ws == WS_TAB_EXPANSION;

  std::vector<std::string> lines[2] = {split_lines(text0), split_lines(text1)};
  input_file sides[2];
  memset(sides, 0, sizeof sides);
  sides[0].name = "old";
  sides[1].name = "new";
  sides[0].desc = memory_file("old", text0);
  sides[1].desc = memory_file("new", text1);
  for (auto &s : sides) CHECK(fstat(s.desc, &s.stat) == 0);

  CHECK(read_pair(sides, false, false, &options) == PAIR_TEXT);
  prepare_lines(sides, &options);

  // Line tables: a common prefix, the middle lines, a common suffix.
  lin const prefix = sides[0].prefix_lines;
  CHECK(sides[1].prefix_lines == prefix);
  lin n[2];
  for (int f = 0; f < 2; f++) {
    input_file const &s = sides[f];
    n[f] = s.middle_lines;
    CHECK(n[f] >= 0 && prefix + n[f] <= static_cast<lin>(lines[f].size()));
    CHECK(s.class_count == sides[0].class_count);
    CHECK(s.narrow_classes == !force_wide_classes);
    for (lin i = 0; i < n[f]; i++) {
      std::string got(s.line_starts[i], s.line_starts[i + 1] - s.line_starts[i]);
      CHECK(got == lines[f][prefix + i]);
      CHECK(class_at(&s, s.line_class, i) >= 1 && class_at(&s, s.line_class, i) < s.class_count);
    }
  }
  for (lin k = 0; k < prefix; k++) CHECK(lines[0][k] == lines[1][k]);
  lin const suffix = lines[0].size() - prefix - n[0];
  CHECK(static_cast<lin>(lines[1].size()) - prefix - n[1] == suffix);
  for (lin k = 1; k <= suffix; k++) {
    CHECK(lines[0][lines[0].size() - k] == lines[1][lines[1].size() - k]);
  }

  // Classes: equal lines share one; in exact mode only equal lines do, and
  // otherwise the lines of a class must compare equal.
  std::map<std::string, lin> class_of_key;
  struct first_line {
    std::string key;
    char const *start;
    bool apart;
  };
  std::map<lin, first_line> first_of_class;
  for (int f = 0; f < 2; f++) {
    for (lin i = 0; i < n[f]; i++) {
      std::string key = lines[f][prefix + i];
      bool apart = incomplete(key) && incomplete_apart;
      if (!incomplete(key)) key.pop_back();
      if (apart) key += '\n';  // no line's own text holds a newline
      lin c = class_at(&sides[f], sides[f].line_class, i);
      auto k = class_of_key.emplace(key, c);
      CHECK(k.first->second == c);
      auto fc = first_of_class.emplace(c, first_line{key, sides[f].line_starts[i], apart});
      if (!fc.second) {
        first_line const &first = fc.first->second;
        if (exact) {
          CHECK(first.key == key);
        } else {
          CHECK(!lines_differ(first.start, sides[f].line_starts[i], &options));
          CHECK(first.apart == apart);
        }
      }
    }
  }

  // The engine, as the two-file run drives it.
  char *flags;
  change_record *script = run_engine(sides, &options, false, &flags);
  if (settings.minimal) {
    CHECK(sides[0].kept_count == n[0] && sides[1].kept_count == n[1]);
  }
  // The flag sentinels stay clear.
  CHECK(flags[0] == 0 && flags[n[0] + 1] == 0 && flags[n[0] + 2] == 0 &&
        flags[n[0] + n[1] + 3] == 0);

  // Script invariants, and the script applied to the first input.
  std::vector<std::string> rebuilt(lines[0].begin(), lines[0].begin() + prefix);
  lin i0 = 0, i1 = 0, edits = 0;
  std::vector<char> covered0(n[0] + 1, 0), covered1(n[1] + 1, 0);
  auto keep_common = [&](lin upto0) {
    for (; i0 < upto0; i0++, i1++) {
      CHECK(class_at(&sides[0], sides[0].line_class, i0) ==
            class_at(&sides[1], sides[1].line_class, i1));
      if (!exact)
        CHECK(!lines_differ(sides[0].line_starts[i0], sides[1].line_starts[i1], &options));
      if (incomplete_apart) {
        CHECK(incomplete(lines[0][prefix + i0]) == incomplete(lines[1][prefix + i1]));
      }
      rebuilt.push_back(lines[0][prefix + i0]);
    }
  };
  for (change_record *c = script; c; c = c->link) {
    CHECK(c->deleted >= 0 && c->inserted >= 0 && c->deleted + c->inserted >= 1);
    CHECK(c->line0 >= i0 && c->line1 >= i1);
    CHECK(c->line0 - i0 == c->line1 - i1);
    if (c != script) CHECK(c->line0 - i0 >= 1);
    CHECK(c->line0 + c->deleted <= n[0] && c->line1 + c->inserted <= n[1]);
    keep_common(c->line0);
    for (lin k = 0; k < c->deleted; k++) covered0[c->line0 + k] = 1;
    for (lin k = 0; k < c->inserted; k++) {
      covered1[c->line1 + k] = 1;
      rebuilt.push_back(lines[1][prefix + c->line1 + k]);
    }
    i0 = c->line0 + c->deleted;
    i1 = c->line1 + c->inserted;
    edits += c->deleted + c->inserted;
  }
  CHECK(n[0] - i0 == n[1] - i1);
  keep_common(n[0]);
  rebuilt.insert(rebuilt.end(), lines[0].end() - suffix, lines[0].end());
  CHECK(rebuilt.size() == lines[1].size());
  if (exact) CHECK(rebuilt == lines[1]);
  for (lin i = 0; i < n[0]; i++) CHECK((sides[0].change_flags[i] != 0) == covered0[i]);
  for (lin i = 0; i < n[1]; i++) CHECK((sides[1].change_flags[i] != 0) == covered1[i]);

  // With -d the script is as short as an edit script can be.
  if (settings.minimal && static_cast<size_t>(n[0]) <= dp_line_limit &&
      static_cast<size_t>(n[1]) <= dp_line_limit) {
    std::vector<lin> classes[2];
    for (int f = 0; f < 2; f++)
      for (lin i = 0; i < n[f]; i++)
        classes[f].push_back(class_at(&sides[f], sides[f].line_class, i));
    lin common = lcs_length(classes[0].data(), n[0], classes[1].data(), n[1]);
    CHECK(edits == n[0] + n[1] - 2 * common);
  }

  // The ed styles' script holds the same changes, last first.
  std::vector<change_record *> forward;
  for (change_record *c = script; c; c = c->link) forward.push_back(c);
  change_record *reverse = build_reverse_script(sides);
  for (auto it = forward.rbegin(); it != forward.rend(); ++it) {
    CHECK(reverse);
    CHECK(reverse->line0 == (*it)->line0 && reverse->line1 == (*it)->line1);
    CHECK(reverse->deleted == (*it)->deleted && reverse->inserted == (*it)->inserted);
    change_record *next = reverse->link;
    free(reverse);
    reverse = next;
  }
  CHECK(!reverse);

  // The printer of the style, into memory (an open outfile means no file
  // header), read back by a small applier. Unchanged lines are printed from
  // the first file, so only the old side's lines survive every ignore mode.
  if (side_by_side) {
    check_side_stream(sides, script, lines, layout, settings.left_column,
                      settings.suppress_common_lines, &options);
  } else if (exact || printer == PRINT_OLD_LINES) {
    char *printed = nullptr;
    size_t printed_size = 0;
    outfile = open_memstream(&printed, &printed_size);
    CHECK(outfile);
    if (with_context) {
      print_context_script(sides, script, unified, &options);
    } else if (line_formats) {
      print_ifdef_script(sides, script, &options);
    } else {
      print_normal_script(sides, script, &options);
    }
    CHECK(fclose(outfile) == 0);
    outfile = nullptr;
    std::vector<std::string> applied;
    std::string out(printed, printed_size);
    free(printed);
    if (settings.color_output) out = without_colors(out);
    if (line_formats) {
      CHECK(out == (printer == PRINT_NEW_LINES ? text1 : text0));
    } else {
      if (unified) {
        CHECK(apply_unified(out, lines[0], &applied));
      } else if (with_context) {
        CHECK(apply_context(out, lines[0], &applied));
      } else {
        CHECK(apply_normal(out, lines[0], &applied));
      }
      CHECK(applied == lines[1]);
    }
  }

  // Release everything the way the two-file run does.
  while (script) {
    change_record *next = script->link;
    free(script);
    script = next;
  }
  free(sides[0].kept_class);
  free(flags);
  for (auto &s : sides) {
    free(s.line_class);
    free(s.line_starts + s.line_starts_base);
  }
  if (sides[1].buffer != sides[0].buffer) release_buffer(&sides[1]);
  release_buffer(&sides[0]);
  close(sides[0].desc);
  close(sides[1].desc);
  return 0;
}
