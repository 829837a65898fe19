// The ed script that carries the changes from OLDFILE to YOURFILE into
// MYFILE. Blocks are written from the end of the file backwards so that
// the line numbers of earlier blocks stay valid while ed applies it.
#include "src/trimerge/settings.h"
#include "src/trimerge/trimerge.h"

namespace {

// Writes the lines of FILE in B for an ed insertion; a line starting with
// "." gets a second one so that ed cannot take it for the end of input.
// True when it added a dot.
bool dotlines(FILE *out, three_way_block const *b, int file) {
  bool leading_dot = false;
  lin count = b->ranges[file][RANGE_END] - b->ranges[file][RANGE_START] + 1;
  for (lin i = 0; i < count; i++) {
    char const *text = b->lines[file][i];
    size_t length = b->lengths[file][i];
    if (length != 0 && text[0] == '.') {
      leading_dot = true;
      putc('.', out);
    }
    fwrite(text, 1, length, out);
  }
  return leading_dot;
}

// Ends ed's insert mode and, when dots were added, removes them again from
// exactly the COUNT inserted lines starting at FIRST.
void undotlines(FILE *out, bool leading_dot, lin first, lin count) {
  fputs(".\n", out);
  if (!leading_dot) return;
  if (count == 1)
    fprintf(out, "%lds/^\\.//\n", static_cast<long>(first));
  else
    fprintf(out, "%ld,%lds/^\\.//\n", static_cast<long>(first),
            static_cast<long>(first + count - 1));
}

lin range_length(three_way_block const *b, int file) {
  return b->ranges[file][RANGE_END] - b->ranges[file][RANGE_START] + 1;
}

}  // namespace

bool output_trimerge_edscript(FILE *out, three_way_block *blocks, int const role_of_operand[3],
                              int const operand_of_role[3], char const *const labels[3]) {
  int const mine = role_of_operand[OPERAND_MINE];
  int const older = role_of_operand[OPERAND_OLDER];
  int const yours = role_of_operand[OPERAND_YOURS];
  bool conflicts_found = false;

  three_way_block *reversed = reverse_trimerge_blocklist(blocks);
  for (three_way_block *b = reversed; b; b = b->next) {
    int kind = operand_kind(b, operand_of_role);
    block_treatment treatment = treatment_of(kind);
    if (treatment == BLOCK_LEFT_OUT) continue;
    lin lo = b->ranges[mine][RANGE_START];
    lin hi = b->ranges[mine][RANGE_END];
    lin n_old = range_length(b, older);
    lin n_your = range_length(b, yours);

    if (treatment == BLOCK_BRACKETED) {
      conflicts_found = true;
      // First the end of the brackets after MYFILE's region...
      fprintf(out, "%lda\n", static_cast<long>(hi));
      bool leading_dot = false;
      lin inserted = 0;
      if (kind < 0) {
        if (settings.show_2nd) {
          fprintf(out, "||||||| %s\n", labels[OPERAND_OLDER]);
          leading_dot = dotlines(out, b, older);
          inserted += n_old + 1;
        }
        fputs("=======\n", out);
        leading_dot |= dotlines(out, b, yours);
        inserted += n_your;
      }
      fprintf(out, ">>>>>>> %s\n", labels[OPERAND_YOURS]);
      undotlines(out, leading_dot, hi + 2, inserted);

      // ...then the opening marker before it.
      fprintf(out, "%lda\n<<<<<<< %s\n", static_cast<long>(lo - 1),
              labels[kind < 0 ? OPERAND_MINE : OPERAND_OLDER]);
      leading_dot = false;
      if (kind == OPERAND_OLDER) {
        leading_dot = dotlines(out, b, older);
        fputs("=======\n", out);
      }
      undotlines(out, leading_dot, lo + 1, n_old);
      continue;
    }

    if (n_your == 0) {
      if (hi < lo) continue;
      if (lo == hi)
        fprintf(out, "%ldd\n", static_cast<long>(lo));
      else
        fprintf(out, "%ld,%ldd\n", static_cast<long>(lo), static_cast<long>(hi));
      continue;
    }
    if (hi < lo)
      fprintf(out, "%lda\n", static_cast<long>(hi));
    else if (lo == hi)
      fprintf(out, "%ldc\n", static_cast<long>(hi));
    else
      fprintf(out, "%ld,%ldc\n", static_cast<long>(lo), static_cast<long>(hi));
    bool leading_dot = dotlines(out, b, yours);
    undotlines(out, leading_dot, lo, n_your);
  }
  if (settings.finalwrite) fputs("w\nq\n", out);
  // The caller's list is left as it was given.
  reverse_trimerge_blocklist(reversed);
  return conflicts_found;
}
