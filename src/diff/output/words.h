// Words inside changed lines (words.cc): a text cut into words, and the
// edit script between two word sequences, found by the same engine and
// options as the lines so that both levels agree on what a change is.
#pragma once

#include <regex.h>

#include "src/diff/compare_options.h"
#include "src/diff/diff.h"

// One word: the bytes [begin, end) of a text.
struct word_token {
  char const *begin;
  char const *end;
};

// A growing array of the words of one text.
struct word_list {
  word_token *words;
  lin count;
  size_t capacity;
};

// Appends the word [BEGIN, END) to LIST.
void add_word(word_list *list, char const *begin, char const *end);

// Appends the words of [BEGIN, END) to LIST: the matches of REGEX, each cut
// short at a newline, or without REGEX the runs of bytes that are not white
// space. What lies between words is not compared.
void split_words(char const *begin, char const *end, re_pattern_buffer *regex, word_list *list);

// Appends the pieces of one line that emphasis tells apart: runs of letters,
// digits and underscores, runs of white space, and every other byte alone.
// Together they cover the line, so the parts between changes are words too.
void split_pieces(char const *begin, char const *end, word_list *list);

void free_word_list(word_list *list);

// The edit script that turns OLD_WORDS into NEW_WORDS, in the order of the
// words, found by the search OPTIONS choose; line0 and line1 of each change
// are word indexes. Free it with free_script.
change_record *compare_words(word_list const *old_words, word_list const *new_words,
                             compare_options const *options);
void free_script(change_record *script);
