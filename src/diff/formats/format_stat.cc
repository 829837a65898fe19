// Statistics in the formats of git's diffstat: --numstat prints one line
// per pair as it is compared ("ADDED\tDELETED\tNAME", "-\t-\tNAME" for
// binary files); --stat collects the pairs and prints at the end of the run
// a bar graph per pair ("NAME | COUNT +++--") and the summary line, which
// --shortstat prints alone.
#include <cinttypes>
#include <cstring>

#include "lib/xalloc.h"
#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/formats/formats.h"
#include "src/diff/output/hunks.h"
#include "src/diff/output/output.h"
#include "src/diff/output/stdout.h"

namespace {

struct stat_entry {
  char *name;
  lin added, deleted;
  bool binary;
  intmax_t old_size, new_size;  // of a binary pair
};

// The pairs that differ, in the order they were compared.
struct stat_list {
  stat_entry *entries;
  size_t count, allocated;
  lin files, added, deleted;
};
stat_list stats;

// A name as git shows it: bytes that are control characters, quotes,
// backslashes or not ASCII make it a quoted C string.
char *quoted_name(char const *name) {
  bool plain = true;
  for (char const *p = name; *p; p++) {
    unsigned char c = *p;
    if (c < 32 || c >= 127 || c == '"' || c == '\\') plain = false;
  }
  if (plain) return xstrdup(name);
  char *result = static_cast<char *>(xnmalloc(4 * strlen(name) + 3, 1));
  char *q = result;
  *q++ = '"';
  for (char const *p = name; *p; p++) {
    unsigned char c = *p;
    char const *escape = c == '\t'   ? "\\t"
                         : c == '\n' ? "\\n"
                         : c == '"'  ? "\\\""
                         : c == '\\' ? "\\\\"
                                     : nullptr;
    if (escape) {
      q = stpcpy(q, escape);
    } else if (c < 32 || c >= 127) {
      *q++ = '\\';
      *q++ = static_cast<char>('0' + (c >> 6));
      *q++ = static_cast<char>('0' + ((c >> 3) & 7));
      *q++ = static_cast<char>('0' + (c & 7));
    } else {
      *q++ = static_cast<char>(c);
    }
  }
  *q++ = '"';
  *q = '\0';
  return result;
}

// "OLD => NEW", with what both share before and after a slash written once
// around braces: "{a => b}/f", "dir/{old => new}/f"; just the name when
// both are one.
char *pair_name(char const *old_name, char const *new_name) {
  char *q0 = quoted_name(old_name), *q1 = quoted_name(new_name);
  if (strcmp(q0, q1) == 0) {
    free(q1);
    return q0;
  }
  size_t n0 = strlen(q0), n1 = strlen(q1);
  size_t prefix = 0;
  if (q0[0] != '"' && q1[0] != '"') {
    for (size_t i = 0; i < n0 && i < n1 && q0[i] == q1[i]; i++)
      if (q0[i] == '/') prefix = i + 1;
  }
  // The suffix starts at a slash and leaves each side a part of its own.
  size_t suffix = 0;
  if (q0[0] != '"' && q1[0] != '"') {
    for (size_t k = 1; k <= n0 - prefix && k <= n1 - prefix && q0[n0 - k] == q1[n1 - k]; k++)
      if (q0[n0 - k] == '/' && k < n0 - prefix && k < n1 - prefix) suffix = k;
  }
  size_t size = n0 + n1 + 7;
  char *result = static_cast<char *>(xmalloc(size));
  if (prefix == 0 && suffix == 0)
    snprintf(result, size, "%s => %s", q0, q1);
  else
    snprintf(result, size, "%.*s{%.*s => %.*s}%s", static_cast<int>(prefix), q0,
             static_cast<int>(n0 - prefix - suffix), q0 + prefix,
             static_cast<int>(n1 - prefix - suffix), q1 + prefix, q0 + n0 - suffix);
  free(q0);
  free(q1);
  return result;
}

int decimal_width(intmax_t n) {
  int width = 1;
  for (; n >= 10; n /= 10) width++;
  return width;
}

// N of MOST scaled to WIDTH columns, at least one for any N but 0.
lin scale_linear(lin n, lin width, lin most) {
  if (n == 0) return 0;
  return 1 + static_cast<lin>(static_cast<__int128>(n) * (width - 1) / most);
}

void print_repeated(char c, lin n) {
  for (lin i = 0; i < n; i++) putc_unlocked(c, stdout);
}

void print_summary(void) {
  if (stats.files == 0) return;
  printf(" %" PRId64 " %s", stats.files, stats.files == 1 ? "file changed" : "files changed");
  // Without either count, both are shown as none.
  bool neither = stats.added == 0 && stats.deleted == 0;
  if (stats.added || neither)
    printf(", %" PRId64 " %s", stats.added, stats.added == 1 ? "insertion(+)" : "insertions(+)");
  if (stats.deleted || neither)
    printf(", %" PRId64 " %s", stats.deleted, stats.deleted == 1 ? "deletion(-)" : "deletions(-)");
  putchar('\n');
}

void print_graph(void) {
  lin most = 0;
  size_t name_width = 0;
  bool any_binary = false;
  for (size_t i = 0; i < stats.count; i++) {
    stat_entry const &e = stats.entries[i];
    size_t length = strlen(e.name);
    if (name_width < length) name_width = length;
    if (e.binary)
      any_binary = true;
    else if (most < e.added + e.deleted)
      most = e.added + e.deleted;
  }
  // The count column also holds the "Bin" of binary pairs.
  lin number_width = decimal_width(most);
  if (any_binary && number_width < 3) number_width = 3;
  lin width = settings.stat_width ? settings.stat_width : 80;
  // Room for at least a sixteen-column name and a six-column graph.
  if (width < 16 + 6 + number_width) width = 16 + 6 + number_width;
  lin names = static_cast<lin>(name_width);
  if (settings.stat_name_width && names > settings.stat_name_width)
    names = settings.stat_name_width;
  lin graph = most;
  if (names + number_width + 6 + graph > width) {
    // The graph takes at most three eighths of the line when names need
    // the rest, and never less than six columns.
    if (graph > width * 3 / 8 - number_width - 6) {
      graph = width * 3 / 8 - number_width - 6;
      if (graph < 6) graph = 6;
    }
    if (names > width - number_width - 6 - graph)
      names = width - number_width - 6 - graph;
    else
      graph = width - number_width - 6 - names;
  }

  for (size_t i = 0; i < stats.count; i++) {
    stat_entry const &e = stats.entries[i];
    char const *name = e.name;
    char const *ellipsis = "";
    lin length = static_cast<lin>(strlen(name));
    if (length > names) {
      // The end of a long name tells it apart; cut at a slash where one is
      // left.
      ellipsis = "...";
      name += length - (names - 3 > 0 ? names - 3 : 0);
      char const *slash = strchr(name, '/');
      if (slash) name = slash;
      length = static_cast<lin>(strlen(name)) + 3;
    }
    printf(" %s%s%*s |", ellipsis, name, static_cast<int>(names - length), "");
    if (e.binary) {
      printf(" %*s %" PRIdMAX " -> %" PRIdMAX " bytes\n", static_cast<int>(number_width), "Bin",
             e.old_size, e.new_size);
      continue;
    }
    printf(" %*" PRId64, static_cast<int>(number_width), e.added + e.deleted);
    lin add = e.added, del = e.deleted;
    if (graph <= most) {
      lin total = scale_linear(add + del, graph, most);
      if (total < 2 && add && del) total = 2;
      if (add < del) {
        add = scale_linear(add, graph, most);
        del = total - add;
      } else {
        del = scale_linear(del, graph, most);
        add = total - del;
      }
    }
    if (add || del) putchar(' ');
    print_repeated('+', add);
    print_repeated('-', del);
    putchar('\n');
  }
}

void add_entry(stat_entry const &entry) {
  stats.files++;
  stats.added += entry.added;
  stats.deleted += entry.deleted;
  if (settings.report_format == REPORT_NUMSTAT) {
    prepare_stdout();
    if (entry.binary)
      printf("-\t-\t%s\n", entry.name);
    else
      printf("%" PRId64 "\t%" PRId64 "\t%s\n", entry.added, entry.deleted, entry.name);
    free(entry.name);
    return;
  }
  if (stats.count == stats.allocated)
    stats.entries = static_cast<stat_entry *>(
        x2nrealloc(stats.entries, &stats.allocated, sizeof *stats.entries));
  stats.entries[stats.count++] = entry;
}

// The name a side shows: an absent side is no file at all.
char const *shown_name(input_file const *side, char const *label) {
  if (label) return label;
  return side->desc == FD_ABSENT ? "/dev/null" : side->name;
}

}  // namespace

void record_text_stat(input_file const sides[2], change_record *script,
                      compare_options const *options) {
  stat_entry entry{nullptr, 0, 0, false, 0, 0};
  for (change_record *c = script; c; c = c->link) {
    // A change the normal style would not print is not counted.
    change_record *rest = c->link;
    c->link = nullptr;
    lin first0, last0, first1, last1;
    int kind = analyze_hunk(sides, c, options, &first0, &last0, &first1, &last1);
    c->link = rest;
    if (!kind) continue;
    entry.deleted += c->deleted;
    entry.added += c->inserted;
  }
  entry.name = pair_name(shown_name(&sides[0], settings.file_label[0]),
                         shown_name(&sides[1], settings.file_label[1]));
  add_entry(entry);
}

void record_binary_stat(input_file const sides[2]) {
  stat_entry entry{nullptr, 0, 0, true, 0, 0};
  entry.old_size = sides[0].desc == FD_ABSENT ? 0 : sides[0].stat.st_size;
  entry.new_size = sides[1].desc == FD_ABSENT ? 0 : sides[1].stat.st_size;
  entry.name = pair_name(shown_name(&sides[0], settings.file_label[0]),
                         shown_name(&sides[1], settings.file_label[1]));
  add_entry(entry);
}

void print_statistics(void) {
  if (settings.report_format == REPORT_STAT) print_graph();
  if (settings.report_format == REPORT_STAT || settings.report_format == REPORT_SHORTSTAT)
    print_summary();
  for (size_t i = 0; i < stats.count; i++) free(stats.entries[i].name);
  free(stats.entries);
  stats = stat_list{};
}
