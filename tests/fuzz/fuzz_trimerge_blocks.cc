// Fuzz target for trimerge's normal-format parser and three-way block
// builder. Mode byte bit 0 set: the rest is two arbitrary diff outputs
// (split at the first NUL), which must never crash or read out of bounds.
// Bit 0 clear: the rest describes a common file and two edits of it, made
// into consistent diff outputs, whose blocks must cover every line of each
// file exactly once, in order.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "src/trimerge/trimerge.h"
#include "tests/support/trimerge_blocks_check.h"

#define CHECK(cond)                                                                            \
  do {                                                                                         \
    if (!(cond)) {                                                                             \
      fprintf(stderr, "fuzz_trimerge_blocks: check failed at line %d: %s\n", __LINE__, #cond); \
      abort();                                                                                 \
    }                                                                                          \
  } while (0)

namespace {

// Bytes taken one at a time, zero once they run out.
struct byte_source {
  uint8_t const *data;
  size_t size;
  size_t pos;
  unsigned next() { return pos < size ? data[pos++] : 0; }
  bool done() const { return pos >= size; }
};

// Keeps the reads of touch from being optimized away.
volatile unsigned touched_sum;

// Reads every byte of every line of B, so that a slot pointing outside
// the outputs shows up under the sanitizer.
unsigned touch(three_way_block const *blocks) {
  unsigned sum = 0;
  for (three_way_block const *b = blocks; b; b = b->next) {
    CHECK(b->kind >= ALL_DIFFER && b->kind <= ONLY_2_DIFFERS);
    for (int f = 0; f < 3; f++) {
      lin count = b->ranges[f][RANGE_END] - b->ranges[f][RANGE_START] + 1;
      CHECK(count >= 0);
      for (lin i = 0; i < count; i++) {
        CHECK(b->lines[f][i]);
        for (size_t k = 0; k < b->lengths[f][i]; k++)
          sum += static_cast<unsigned char>(b->lines[f][i][k]);
      }
    }
  }
  return sum;
}

void arbitrary_outputs(uint8_t const *data, size_t size) {
  // Each output in a buffer of its own size, so that reading past its end
  // is caught.
  uint8_t const *nul = static_cast<uint8_t const *>(memchr(data, 0, size));
  size_t size0 = nul ? nul - data : size;
  std::vector<char> out[2];
  out[0].assign(data, data + size0);
  if (nul) out[1].assign(nul + 1, data + size);
  parse_result r[2];
  char *heap[2];
  for (int d = 0; d < 2; d++) {
    heap[d] = static_cast<char *>(malloc(out[d].size() + 1));
    if (!out[d].empty()) memcpy(heap[d], out[d].data(), out[d].size());
    r[d] = parse_diff_output(heap[d], heap[d] + out[d].size(), false);
    if (r[d].status == PARSE_NOT_A_HUNK) {
      CHECK(r[d].where >= heap[d] && r[d].where <= heap[d] + out[d].size());
    }
    if (r[d].status != PARSE_DONE) CHECK(r[d].first == nullptr);
  }
  if (r[0].status == PARSE_DONE && r[1].status == PARSE_DONE) {
    bool failed;
    three_way_block *blocks = build_3way_blocks(r[0].first, r[1].first, &failed);
    if (failed) CHECK(blocks == nullptr);
    touched_sum = touched_sum + touch(blocks);
    free_three_way_blocks(blocks);
  } else {
    free_two_way_list(r[0].first);
    free_two_way_list(r[1].first);
  }
  free(heap[0]);
  free(heap[1]);
}

std::string numbered_line(char letter, unsigned n) {
  std::string line(1, letter);
  line += std::to_string(n);
  line += '\n';
  return line;
}

void generated_outputs(byte_source *in) {
  text_lines files[3];
  int n = in->next() % 24;
  for (int i = 0; i < n; i++) files[FILEC].push_back(numbered_line('c', in->next() % 4));
  bool common_ends_open = n && in->next() % 4 == 0;
  if (common_ends_open) files[FILEC].back().pop_back();
  std::string outputs[2];
  for (int d = 0; d < 2; d++) {
    std::vector<replacement> reps;
    lin at = 1;
    while (!in->done()) {
      unsigned op = in->next();
      if (op == 255) break;  // this thread's edits end here
      at += op % 4;
      if (at > n + 1) break;
      replacement r;
      r.at = at;
      r.count = (op / 4) % 3;
      if (r.at + r.count - 1 > n) r.count = n + 1 - r.at;
      int added = (op / 12) % 3;
      for (int k = 0; k < added; k++)
        r.new_lines.push_back(numbered_line("ab"[d], in -> next() % 3));
      // Only the file's last line may lack its newline, and only when
      // nothing of the common file follows the hunk.
      bool at_end = r.at + r.count - 1 == n;
      if (at_end && !r.new_lines.empty() && op >= 128) r.new_lines.back().pop_back();
      if (!at_end || (n && !common_ends_open)) {
        for (auto const &l : r.new_lines)
          if (l.back() != '\n') r.new_lines.clear();
      }
      reps.push_back(r);
      at = r.at + r.count + 1;
    }
    outputs[d] = normal_diff_of(files[FILEC], reps, &files[d]);
  }
  parse_result r[2];
  for (int d = 0; d < 2; d++) {
    r[d] = parse_diff_output(outputs[d].data(), outputs[d].data() + outputs[d].size(), false);
    if (r[d].status != PARSE_DONE) {
      fprintf(stderr, "rejected a consistent output:\n%s", outputs[d].c_str());
      CHECK(r[d].status == PARSE_DONE);
    }
  }
  bool failed;
  three_way_block *blocks = build_3way_blocks(r[0].first, r[1].first, &failed);
  CHECK(!failed);
  std::string problem = check_blocks(blocks, files);
  if (!problem.empty()) {
    fprintf(stderr, "%s\n%s--\n%s", problem.c_str(), outputs[0].c_str(), outputs[1].c_str());
    CHECK(problem.empty());
  }
  free_three_way_blocks(blocks);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    arbitrary_outputs(data + 1, size - 1);
  } else {
    byte_source in = {data + 1, size - 1, 0};
    generated_outputs(&in);
  }
  return 0;
}
