// Writes a pair of large text files for the diff benchmarks: lines of 3 to
// 12 words (2 to 9 letters, from a fixed vocabulary), and a copy of them
// with about 1% of the lines changed, inserted or deleted (EDIT_PERCENT in
// the environment sets another share, from 0 to 100). With EDIT_SEED
// the edits come from a stream of their own, so that several edit seeds
// give independent edits of the very same FILE0.
// Usage: gen_text_pair LINES SEED FILE0 FILE1 [EDIT_SEED]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

uint64_t state;
uint64_t edit_state;
// The stream that decides the edits and writes their lines: STATE itself
// unless an edit seed was given.
uint64_t *edit_stream = &state;

uint64_t next_random(uint64_t *stream) {  // splitmix64: fixed output for a fixed seed everywhere
  uint64_t z = (*stream += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

uint64_t below(uint64_t n, uint64_t *stream = &state) { return next_random(stream) % n; }

std::vector<std::string> vocabulary;

void append_line(std::string &out, uint64_t *stream = &state) {
  int words = 3 + static_cast<int>(below(10, stream));
  for (int w = 0; w < words; w++) {
    if (w) out += ' ';
    out += vocabulary[below(vocabulary.size(), stream)];
  }
  out += '\n';
}

void write_or_die(char const *name, std::string const &text) {
  FILE *f = fopen(name, "wb");
  if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
    perror(name);
    exit(1);
  }
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 5 && argc != 6) {
    fprintf(stderr, "usage: %s LINES SEED FILE0 FILE1 [EDIT_SEED]\n", argv[0]);
    return 2;
  }
  long lines = atol(argv[1]);
  char const *percent_text = getenv("EDIT_PERCENT");
  uint64_t percent = percent_text && *percent_text ? strtoull(percent_text, nullptr, 10) : 1;
  state = strtoull(argv[2], nullptr, 10);
  if (argc == 6) {
    edit_state = strtoull(argv[5], nullptr, 10);
    edit_stream = &edit_state;
  }
  for (int i = 0; i < 5000; i++) {
    std::string word;
    int length = 2 + static_cast<int>(below(8));
    for (int k = 0; k < length; k++) word += static_cast<char>('a' + below(26));
    vocabulary.push_back(word);
  }
  std::string text0, text1;
  for (long i = 0; i < lines; i++) {
    size_t start = text0.size();
    append_line(text0);
    std::string_view line(text0.data() + start, text0.size() - start);
    if (below(100, edit_stream) >= percent) {
      text1 += line;
      continue;
    }
    uint64_t kind = below(10, edit_stream);
    if (kind < 4) {  // changed
      append_line(text1, edit_stream);
    } else if (kind < 7) {  // a new line inserted after this one
      text1 += line;
      append_line(text1, edit_stream);
    }  // else deleted
  }
  write_or_die(argv[3], text0);
  write_or_die(argv[4], text1);
  return 0;
}
