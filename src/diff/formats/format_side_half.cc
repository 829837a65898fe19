// One half of a side-by-side row: the part of a line that fits in its
// column, with tab stops, carriage returns, backspaces and multibyte
// characters placed by their display width, and the white space between.
#include <cwchar>

#include "src/diff/cli/settings.h"
#include "src/diff/diff.h"
#include "src/diff/formats/format_side.h"
#include "src/diff/output/messages.h"
#include "src/diff/output/output.h"
#include "src/diff/output/stdout.h"

// Bytes that take one column in every locale and need no decoding.
static constexpr bool is_plain(unsigned char c) {
  return (c >= ' ' && c <= '~' && c != '$' && c != '@' && c != '`');
}

static constexpr struct plain_table {
  bool of[256];
  constexpr plain_table() : of() {
    for (int c = 0; c < 256; c++) of[c] = is_plain(static_cast<unsigned char>(c));
  }
} plain;

// The input position only grows by tabs and characters, and only a
// backspace takes it back, one column per byte. Capping it here keeps the
// sums of huge tab sizes from overflowing without changing any result: no
// line holds enough backspaces to bring a capped position back to a bound,
// which is at most half of the widest accepted width.
static lin const position_cap = INT64_MAX / 2;

static lin capped_add(lin position, lin columns) {
  return columns > position_cap - position ? position_cap : position + columns;
}

// Writes COUNT copies of C. Padding can be as wide as the accepted width,
// so it goes out in blocks, and stops as soon as the stream has failed:
// on standard output that ends the run as in the other styles; into the
// paginator the pair's close reports it.
static void put_repeated(char c, lin count) {
  FILE *out = outfile;
  if (count <= 16) {
    while (count-- > 0) putc_unlocked(c, out);
    return;
  }
  char block[4096];
  memset(block, c, sizeof block);
  while (count > 0) {
    size_t n = count < static_cast<lin>(sizeof block) ? static_cast<size_t>(count) : sizeof block;
    fwrite_unlocked(block, 1, n, out);
    count -= static_cast<lin>(n);
    if (stdout_write_failed(out)) fatal("write failed");
    if (ferror_unlocked(out)) return;
  }
}

lin tab_from_to(lin from, lin to) {
  lin column = from;
  if (!settings.expand_tabs && column < to) {
    lin const tab = static_cast<lin>(settings.tabsize);
    lin first_stop = column + tab - column % tab;
    if (first_stop <= to) {
      lin tabs = 1 + (to - first_stop) / tab;
      put_repeated('\t', tabs);
      column = first_stop + (tabs - 1) * tab;
    }
  }
  if (column < to) put_repeated(' ', to - column);
  return to;
}

lin print_half_line(char const *const *line, lin indent, lin bound, paint_event const *events,
                    lin count) {
  FILE *out = outfile;
  lin const tab = static_cast<lin>(settings.tabsize);
  // in: the column the text reaches if printed whole; shown: the column
  // actually reached. While in is below the bound the two are equal.
  lin in = 0, shown = 0;
  char const *p = line[0];
  char const *const limit = line[1];
  mbstate_t state = {};
  lin next_event = 0;
  char const *event_stop = count ? events[0].at : limit;

  while (p < limit) {
    if (p >= event_stop) {
      for (; next_event < count && events[next_event].at <= p; next_event++) {
        fputs_unlocked(events[next_event].first, out);
        fputs_unlocked(events[next_event].second, out);
      }
      event_stop = next_event < count ? events[next_event].at : limit;
    }
    unsigned char c = static_cast<unsigned char>(*p);
    if (plain.of[c]) {
      // Most text is runs of these: one write for the part that fits.
      char const *run = p;
      do p++;
      while (p < event_stop && plain.of[static_cast<unsigned char>(*p)]);
      lin length = p - run;
      if (in < bound) {
        lin fits = length < bound - in ? length : bound - in;
        fwrite_unlocked(run, 1, static_cast<size_t>(fits), out);
        shown = in + fits;
      }
      in = capped_add(in, length);
      continue;
    }

    switch (c) {
      case '\n':
        return shown;
      case '\t': {
        lin spaces = tab - in % tab;
        if (in == shown) {
          if (settings.expand_tabs) {
            lin stop = spaces < bound - shown ? shown + spaces : bound;
            put_repeated(' ', stop - shown);
            shown = stop;
          } else if (spaces < bound - shown) {
            putc_unlocked('\t', out);
            shown += spaces;
          }
        }
        in = capped_add(in, spaces);
        break;
      }
      case '\r':
        putc_unlocked('\r', out);
        tab_from_to(0, indent);
        in = shown = 0;
        break;
      case '\b':
        if (in != 0 && --in < bound) {
          if (shown > in) {
            shown = in;
            putc_unlocked('\b', out);
          } else if (shown < in) {
            put_repeated(' ', in - shown);
            shown = in;
          }
        }
        break;
      case '\f':
      case '\v':
        if (in < bound) putc_unlocked(static_cast<char>(c), out);
        break;
      default: {
        wchar_t wc;
        size_t length = mbrtowc(&wc, p, static_cast<size_t>(limit - p), &state);
        if (length == 0 || length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2)) {
          // A byte that is no character (or NUL) takes no column. A failed
          // decode leaves the state undefined, so the next byte starts anew.
          if (in < bound) putc_unlocked(static_cast<char>(c), out);
          state = mbstate_t{};
          p++;
          continue;
        }
        int width = wcwidth(wc);
        if (width > 0) in = capped_add(in, width);
        if (in <= bound) {
          fwrite_unlocked(p, 1, length, out);
          shown = in;
        }
        p += length;
        continue;
      }
    }
    p++;
  }
  return shown;
}
