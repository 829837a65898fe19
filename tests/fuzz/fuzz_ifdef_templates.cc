// Fuzz target for the if-then-else template interpreters: arbitrary group
// and line templates over two small fixed files must not crash or read past
// the end of a template, a template without '%' prints itself, scanning
// without output stops where printing does, and the block copies give the
// bytes that the line-by-line path gives. Input layout: option byte, group
// byte, then the group template and the old, new and unchanged line
// templates, separated by NUL bytes (missing ones are "%l\n").
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "lib/xalloc.h"
#include "src/diff/cli/settings.h"
#include "src/diff/formats/format_ifdef.h"
#include "src/diff/output/output.h"

#define CHECK(cond)                                                                            \
  do {                                                                                         \
    if (!(cond)) {                                                                             \
      fprintf(stderr, "fuzz_ifdef_templates: check failed at line %d: %s\n", __LINE__, #cond); \
      abort();                                                                                 \
    }                                                                                          \
  } while (0)

namespace {

// What a stream received: the first bytes, and how many in all. Wide
// fields can ask for far more output than is worth keeping.
struct captured {
  std::string kept;
  size_t total = 0;
};
constexpr size_t keep_limit = 1 << 20;

ssize_t capture_write(void *cookie, char const *data, size_t size) {
  captured *c = static_cast<captured *>(cookie);
  if (c->kept.size() < keep_limit)
    c->kept.append(data, std::min(size, keep_limit - c->kept.size()));
  c->total += size;
  return static_cast<ssize_t>(size);
}

FILE *capture_stream(captured *c) {
  cookie_io_functions_t io = {nullptr, capture_write, nullptr, nullptr};
  FILE *f = fopencookie(c, "w", io);
  CHECK(f);
  return f;
}

bool complete(captured const &c) { return c.total == c.kept.size(); }

// One side of the comparison as the line stage leaves it: line i runs from
// entry i to entry i + 1; an incomplete last line ends before the newline
// appended behind it.
struct fake_file {
  std::string text;
  std::vector<char const *> starts;
  input_file file;
  fake_file(char const *data, lin prefix, bool strip_trailing_cr = false) : text(data) {
    bool incomplete = !text.empty() && text.back() != '\n';
    if (incomplete) text += '\n';
    // As --strip-trailing-cr leaves it: a last line that was a lone
    // carriage return is empty, without its newline.
    if (strip_trailing_cr && incomplete && text.size() >= 2 && text[text.size() - 2] == '\r')
      text.erase(text.size() - 2, 1);
    for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
      starts.push_back(text.data() + at);
    starts.push_back(text.data() + text.size() - incomplete);
    memset(&file, 0, sizeof file);
    file.line_starts = starts.data();
    file.prefix_lines = prefix;
    file.valid_lines = static_cast<lin>(starts.size()) - 1;
  }
  lin lines() const { return file.valid_lines; }
};

// A template in an allocation of its own exact size, so that the sanitizer
// sees any read past its NUL.
char *own_copy(std::string const &s) {
  char *copy = static_cast<char *>(xmalloc(s.size() + 1));
  memcpy(copy, s.c_str(), s.size() + 1);
  return copy;
}

// A field width or precision of three digits or more can ask for gigabytes
// of padding; such inputs say nothing new and only cost time. Longer runs
// (past int) are kept: a numeric directive refuses them without printing.
bool has_wide_number(std::string const &s) {
  for (size_t i = 0; i < s.size();) {
    if (s[i] < '0' || s[i] > '9') {
      i++;
      continue;
    }
    while (i < s.size() && s[i] == '0') i++;
    size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') i++;
    if (i - start >= 3 && i - start <= 10) return true;
  }
  return false;
}

std::string lines_of(line_group const &g, bool with_newlines) {
  std::string out;
  for (lin i = g.from; i < g.upto; i++) {
    char const *b = g.file->line_starts[i], *e = g.file->line_starts[i + 1];
    if (!with_newlines && e > b && e[-1] == '\n') e--;
    out.append(b, e);
    if (!with_newlines) out += '\n';
  }
  return out;
}

std::string print_lines(char const *format, line_group const &g) {
  captured c;
  FILE *out = capture_stream(&c);
  outfile = out;  // output_1_line writes there
  print_ifdef_lines(out, format, &g);
  CHECK(fclose(out) == 0);
  outfile = nullptr;
  CHECK(complete(c));
  return c.kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  if (size < 2) return 0;
  std::string rest(reinterpret_cast<char const *>(data) + 2, size - 2);
  if (has_wide_number(rest)) return 0;
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    size_t cut = rest.find('\0', at);
    parts.push_back(rest.substr(at, cut == std::string::npos ? std::string::npos : cut - at));
    if (cut == std::string::npos || parts.size() == 4) break;
    at = cut + 1;
  }
  while (parts.size() < 4) parts.push_back("%l\n");

  // Option byte: bit 0 expands tabs, bits 1-2 the tab size, bits 3-7 the
  // stripped prefix length. Group byte: where each group starts and ends.
  settings.expand_tabs = data[0] & 1;
  settings.tabsize = 1 + ((data[0] >> 1) & 3) * 3;
  lin const prefix = data[0] >> 3;
  fake_file old_file("a\n\tb\nccc\n\nd\re\n%l\nlast", prefix);
  fake_file new_file("x\ny\ty\n\bz\nzz", prefix);
  auto bounds = [](unsigned nibble, lin lines, lin *from, lin *upto) {
    *from = (nibble & 3) % (lines + 1);
    *upto = std::min<lin>(*from + (nibble >> 2), lines);
  };
  line_group groups[2] = {{&old_file.file, 0, 0}, {&new_file.file, 0, 0}};
  bounds(data[1] & 15, old_file.lines(), &groups[0].from, &groups[0].upto);
  bounds(data[1] >> 4, new_file.lines(), &groups[1].from, &groups[1].upto);

  char *group_template = own_copy(parts[0]);
  char *line_templates[3];
  for (int i = 0; i < 3; i++) line_templates[i] = own_copy(parts[1 + i]);
  settings.line_format[LINE_OLD] = line_templates[0];
  settings.line_format[LINE_NEW] = line_templates[1];
  settings.line_format[LINE_UNCHANGED] = line_templates[2];
  size_t const group_length = strlen(group_template);

  // The group template, printed and only scanned: both stop at its end.
  captured printed;
  FILE *out = capture_stream(&printed);
  outfile = out;
  char const *stop = format_group(out, group_template, '\0', groups);
  CHECK(fclose(out) == 0);
  outfile = nullptr;
  CHECK(stop == group_template + group_length);
  CHECK(format_group(nullptr, group_template, '\0', groups) == stop);
  if (!strchr(group_template, '%')) CHECK(printed.kept == group_template);

  // A part end character stops the scan at the same place with or without
  // output, never past the template.
  for (char end : {':', ')'}) {
    captured part;
    out = capture_stream(&part);
    outfile = out;
    char const *part_stop = format_group(out, group_template, end, groups);
    CHECK(fclose(out) == 0);
    outfile = nullptr;
    CHECK(part_stop >= group_template && part_stop <= group_template + group_length);
    CHECK(*part_stop == '\0' || *part_stop == end);
    CHECK(format_group(nullptr, group_template, end, groups) == part_stop);
  }

  // Each line template over the old group.
  for (char const *t : line_templates) {
    std::string got = print_lines(t, groups[0]);
    if (!strchr(t, '%')) {
      std::string expected;
      for (lin i = groups[0].from; i < groups[0].upto; i++) expected += t;
      CHECK(got == expected);
    }
  }

  // The block copies against the line-by-line path and the plain bytes.
  bool const saved_expand = settings.expand_tabs;
  settings.expand_tabs = false;
  fake_file cr_file("q\n\r", prefix, true);
  line_group const cr_group = {&cr_file.file, 0, cr_file.lines()};
  for (line_group const &g : {groups[0], groups[1], cr_group}) {
    CHECK(print_lines("%L", g) == lines_of(g, true));
    CHECK(print_lines("%l\n", g) == lines_of(g, false));
    CHECK(print_lines("%l%c'\\12'", g) == lines_of(g, false));
  }
  settings.expand_tabs = saved_expand;

  free(group_template);
  for (char *t : line_templates) free(t);
  return 0;
}
