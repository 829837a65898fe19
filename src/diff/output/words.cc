// Words inside changed lines: cutting a text into words (by a pattern or at
// white space) and the edit script between two word sequences. The words
// get class numbers as lines do, and the line engine compares them.
#include "src/diff/output/words.h"

#include <climits>
#include <cstring>

#include "lib/xalloc.h"
#include "src/diff/alloc.h"
#include "src/diff/engine/engine.h"
#include "src/diff/lines/line_hash.h"

namespace {

inline bool is_white(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Letters, digits, the underscore, and the bytes of multibyte characters,
// which stay together so that emphasis never splits a character.
inline bool is_word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c >= 0x80;
}

void split_at_white_space(char const *p, char const *end, word_list *list) {
  for (;;) {
    while (p < end && is_white(static_cast<unsigned char>(*p))) p++;
    if (p == end) return;
    char const *start = p;
    while (p < end && !is_white(static_cast<unsigned char>(*p))) p++;
    add_word(list, start, p);
  }
}

// The matches of REGEX in one line without its newline. The line is
// searched on its own, so a match never runs into the next line and "^" and
// "$" anchor at the line's ends. An empty match takes no word and moves on
// by one byte, so the search always ends.
void split_line_by_regex(char const *line, char const *end, re_pattern_buffer *regex,
                         re_registers *regs, word_list *list) {
  regoff_t length = static_cast<regoff_t>(end - line);
  regoff_t pos = 0;
  while (pos < length) {
    regoff_t at = re_search(regex, line, length, pos, length - pos, regs);
    if (at < 0) return;
    regoff_t match_end = regs->end[0];
    if (match_end > at) {
      add_word(list, line + at, line + match_end);
      pos = match_end;
    } else {
      pos = at + 1;
    }
  }
}

uint64_t hash_bytes(char const *p, char const *end) {
  uint64_t h = hash_key.start;
  size_t n = static_cast<size_t>(end - p);
  for (; end - p >= 8; p += 8) {
    uint64_t w;
    memcpy(&w, p, 8);
    h = hash_word(h, w);
  }
  if (p < end) {
    uint64_t w = 0;
    memcpy(&w, p, static_cast<size_t>(end - p));
    h = hash_word(h, w);
  }
  return hash_finish(h, n);
}

// Numbers the words of both lists so that equal words, and only they, get
// equal numbers (from 1). CLASSES holds the old words' numbers, then the
// new words'.
void number_words(word_list const *lists[2], lin *classes) {
  lin total = lists[0]->count + lists[1]->count;
  size_t buckets = 16;
  while (buckets < 2 * static_cast<size_t>(total)) buckets *= 2;
  // A slot holds 1 + the index of the first word of its class, or 0.
  lin *slot_word = static_cast<lin *>(zalloc(buckets * sizeof(lin)));
  uint64_t *slot_hash = static_cast<uint64_t *>(xnmalloc(buckets, sizeof(uint64_t)));
  word_token const *first_of[2] = {lists[0]->words, lists[1]->words};
  auto word_at = [&](lin k) -> word_token const & {
    return k < lists[0]->count ? first_of[0][k] : first_of[1][k - lists[0]->count];
  };
  lin next_class = 1;
  for (lin k = 0; k < total; k++) {
    word_token const &w = word_at(k);
    uint64_t h = hash_bytes(w.begin, w.end);
    size_t length = static_cast<size_t>(w.end - w.begin);
    for (size_t s = h & (buckets - 1);; s = (s + 1) & (buckets - 1)) {
      if (!slot_word[s]) {
        slot_word[s] = k + 1;
        slot_hash[s] = h;
        classes[k] = next_class++;
        break;
      }
      if (slot_hash[s] != h) continue;
      lin first = slot_word[s] - 1;
      word_token const &v = word_at(first);
      if (static_cast<size_t>(v.end - v.begin) == length && memcmp(v.begin, w.begin, length) == 0) {
        classes[k] = classes[first];
        break;
      }
    }
  }
  free(slot_word);
  free(slot_hash);
}

}  // namespace

void add_word(word_list *list, char const *begin, char const *end) {
  if (static_cast<size_t>(list->count) == list->capacity)
    list->words =
        static_cast<word_token *>(x2nrealloc(list->words, &list->capacity, sizeof *list->words));
  list->words[list->count++] = word_token{begin, end};
}

void split_words(char const *begin, char const *end, re_pattern_buffer *regex, word_list *list) {
  if (!regex) {
    split_at_white_space(begin, end, list);
    return;
  }
  re_registers regs = {};
  for (char const *line = begin; line < end;) {
    char const *newline = static_cast<char const *>(memchr(line, '\n', end - line));
    char const *line_end = newline ? newline : end;
    // The search takes an int length; a line longer than that is cut at
    // white space instead of being searched in part.
    if (line_end - line > INT_MAX)
      split_at_white_space(line, line_end, list);
    else
      split_line_by_regex(line, line_end, regex, &regs, list);
    line = line_end + 1;
  }
  free(regs.start);
  free(regs.end);
}

void split_pieces(char const *p, char const *end, word_list *list) {
  while (p < end) {
    char const *start = p;
    unsigned char c = static_cast<unsigned char>(*p++);
    if (is_word_byte(c))
      while (p < end && is_word_byte(static_cast<unsigned char>(*p))) p++;
    else if (is_white(c))
      while (p < end && is_white(static_cast<unsigned char>(*p))) p++;
    add_word(list, start, p);
  }
}

void free_word_list(word_list *list) {
  free(list->words);
  *list = word_list{};
}

change_record *compare_words(word_list const *old_words, word_list const *new_words,
                             compare_options const *options) {
  key_line_hash();
  word_list const *lists[2] = {old_words, new_words};
  lin n0 = old_words->count, n1 = new_words->count;
  lin *classes = static_cast<lin *>(xnmalloc(static_cast<size_t>(n0 + n1) + 1, sizeof(lin)));
  number_words(lists, classes);

  // The engine works on a pair of sides; here every word is kept, none
  // discarded, and the class tables are the words' numbers.
  input_file sides[2] = {};
  lin counts[2] = {n0, n1};
  char *flags = static_cast<char *>(zalloc(static_cast<size_t>(n0 + n1 + 4)));
  sides[0].change_flags = flags + 1;
  sides[1].change_flags = flags + n0 + 3;
  for (int s = 0; s < 2; s++) {
    sides[s].narrow_classes = false;
    sides[s].line_class = sides[s].kept_class = classes + (s ? n0 : 0);
    sides[s].middle_lines = sides[s].kept_count = sides[s].valid_lines = counts[s];
  }
  search_context ctx;
  init_search_context(&ctx, sides, options);
  search_by_algorithm(&ctx, options->algorithm, options->minimal);
  free_search_context(&ctx);
  shift_boundaries(sides);
  change_record *script = build_script(sides);
  free(flags);
  free(classes);
  return script;
}

void free_script(change_record *script) {
  while (script) {
    change_record *next = script->link;
    free(script);
    script = next;
  }
}
