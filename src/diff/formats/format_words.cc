// Unified hunks shown word by word. Unchanged lines are printed as they
// are; each change (its removed and added lines together) is printed as the
// added text with the removed words and the added words marked in place:
// "[-old-]{+new+}" plainly, the words coloured, or for scripts one run per
// line after ' ', '-' or '+', with a line "~" where the text has a newline.
#include "src/diff/formats/format_words.h"

#include <cstring>

#include "src/diff/cli/settings.h"
#include "src/diff/output/color.h"
#include "src/diff/output/output.h"
#include "src/diff/output/words.h"

namespace {

enum run_kind { RUN_SAME = 0, RUN_OLD = 1, RUN_NEW = 2 };

struct word_writer {
  FILE *out;
  word_diff_mode mode;
  compare_options const *options;  // the search the words are compared by
  bool at_line_start;              // nothing of the change's text is yet on the line
};

void put_run_open(word_writer *w, run_kind kind) {
  static char const porcelain_mark[] = {' ', '-', '+'};
  static char const *const plain_mark[] = {"", "[-", "{+"};
  color_role role = kind == RUN_OLD ? COLOR_REMOVED : COLOR_ADDED;
  if (kind != RUN_SAME) start_color(w->out, role);
  if (w->mode == WORD_DIFF_PORCELAIN)
    putc_unlocked(porcelain_mark[kind], w->out);
  else if (w->mode == WORD_DIFF_PLAIN)
    fputs_unlocked(plain_mark[kind], w->out);
}

void put_run_close(word_writer *w, run_kind kind) {
  static char const *const plain_mark[] = {"", "-]", "+}"};
  if (w->mode == WORD_DIFF_PLAIN) fputs_unlocked(plain_mark[kind], w->out);
  if (kind != RUN_SAME) end_color(w->out, kind == RUN_OLD ? COLOR_REMOVED : COLOR_ADDED);
  if (w->mode == WORD_DIFF_PORCELAIN) putc_unlocked('\n', w->out);
}

void put_newline(word_writer *w) {
  if (w->mode == WORD_DIFF_PORCELAIN) putc_unlocked('~', w->out);
  putc_unlocked('\n', w->out);
  w->at_line_start = true;
}

// Writes the text [P, END) as runs of KIND, one per line of it: marks and
// colours never span a newline, and an empty stretch between newlines gets
// no marks at all.
void put_run(word_writer *w, run_kind kind, char const *p, char const *end) {
  while (p < end) {
    char const *newline = static_cast<char const *>(memchr(p, '\n', end - p));
    char const *piece_end = newline ? newline : end;
    if (piece_end != p) {
      put_run_open(w, kind);
      fwrite_unlocked(p, 1, static_cast<size_t>(piece_end - p), w->out);
      put_run_close(w, kind);
      w->at_line_start = false;
    }
    if (!newline) return;
    put_newline(w);
    p = newline + 1;
  }
}

// One change: the added text, with what differs marked. Where the change
// adds no text at all, the removed text is all there is to show.
void print_word_change(word_writer *w, char const *old_begin, char const *old_end,
                       char const *new_begin, char const *new_end) {
  w->at_line_start = true;
  if (new_begin == new_end) {
    put_run(w, RUN_OLD, old_begin, old_end);
  } else {
    re_pattern_buffer *regex = settings.word_regex.buffer ? &settings.word_regex : nullptr;
    word_list old_words = {}, new_words = {};
    split_words(old_begin, old_end, regex, &old_words);
    split_words(new_begin, new_end, regex, &new_words);
    change_record *script = compare_words(&old_words, &new_words, w->options);
    char const *done = new_begin;
    for (change_record *e = script; e; e = e->link) {
      // An insertion point is the end of the word before it.
      char const *added_begin = e->inserted    ? new_words.words[e->line1].begin
                                : e->line1 > 0 ? new_words.words[e->line1 - 1].end
                                               : new_begin;
      char const *added_end =
          e->inserted ? new_words.words[e->line1 + e->inserted - 1].end : added_begin;
      put_run(w, RUN_SAME, done, added_begin);
      if (e->deleted)
        put_run(w, RUN_OLD, old_words.words[e->line0].begin,
                old_words.words[e->line0 + e->deleted - 1].end);
      put_run(w, RUN_NEW, added_begin, added_end);
      done = added_end;
    }
    put_run(w, RUN_SAME, done, new_end);
    free_script(script);
    free_word_list(&old_words);
    free_word_list(&new_words);
  }
  // The change's last line ends here even where its text has no newline.
  if (!w->at_line_start) put_newline(w);
}

void print_unchanged_line(word_writer *w, char const *const *line) {
  char const *begin = line[0], *end = line[1];
  if (line_has_newline(line)) end--;
  if (w->mode == WORD_DIFF_PORCELAIN) putc_unlocked(' ', w->out);
  fwrite_unlocked(begin, 1, static_cast<size_t>(end - begin), w->out);
  putc_unlocked('\n', w->out);
  if (w->mode == WORD_DIFF_PORCELAIN) fputs_unlocked("~\n", w->out);
}

}  // namespace

void print_word_diff_lines(input_file const sides[2], change_record *hunk,
                           compare_options const *options, lin first0, lin last0, lin first1,
                           lin last1) {
  word_writer w = {outfile, settings.word_diff, options, true};
  char const *const *lines0 = sides[0].line_starts;
  char const *const *lines1 = sides[1].line_starts;
  change_record *next = hunk;
  lin i = first0, j = first1;
  while (i <= last0 || j <= last1) {
    if (!next || i < next->line0) {
      print_unchanged_line(&w, &lines0[i]);
      i++;
      j++;
    } else {
      print_word_change(&w, lines0[next->line0], lines0[next->line0 + next->deleted],
                        lines1[next->line1], lines1[next->line1 + next->inserted]);
      i += next->deleted;
      j += next->inserted;
      next = next->link;
    }
  }
}
