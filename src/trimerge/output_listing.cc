// The three-way listing: for each block a "====" line naming the file that
// differs (none when all do), then each file's range as "1:3,4c" or "2:5a"
// and its lines after two spaces (a tab with -T).
#include "src/trimerge/settings.h"
#include "src/trimerge/trimerge.h"

void output_trimerge(FILE *out, three_way_block *blocks, int const role_of_operand[3],
                     int const operand_of_role[3]) {
  for (three_way_block *b = blocks; b; b = b->next) {
    int odd = operand_kind(b, operand_of_role);
    if (odd < 0)
      fputs("====\n", out);
    else
      fprintf(out, "====%d\n", odd + 1);
    // The odd one out comes last; the text of a file that agrees with
    // another is printed once.
    int const order_plain[3] = {OPERAND_MINE, OPERAND_OLDER, OPERAND_YOURS};
    int const order_older_odd[3] = {OPERAND_MINE, OPERAND_YOURS, OPERAND_OLDER};
    int const *order = odd == OPERAND_OLDER ? order_older_odd : order_plain;
    int suppressed = odd == OPERAND_MINE ? OPERAND_OLDER : odd < 0 ? -1 : OPERAND_MINE;
    for (int k = 0; k < 3; k++) {
      int operand = order[k];
      int file = role_of_operand[operand];
      lin lo = b->ranges[file][RANGE_START];
      lin hi = b->ranges[file][RANGE_END];
      if (hi < lo)
        fprintf(out, "%d:%lda\n", operand + 1, static_cast<long>(hi));
      else if (hi == lo)
        fprintf(out, "%d:%ldc\n", operand + 1, static_cast<long>(lo));
      else
        fprintf(out, "%d:%ld,%ldc\n", operand + 1, static_cast<long>(lo), static_cast<long>(hi));
      if (operand == suppressed || hi < lo) continue;
      lin count = hi - lo + 1;
      for (lin i = 0; i < count; i++) {
        fputs(settings.initial_tab ? "\t" : "  ", out);
        fwrite(b->lines[file][i], 1, b->lengths[file][i], out);
      }
      size_t last_length = b->lengths[file][count - 1];
      if (last_length == 0 || b->lines[file][count - 1][last_length - 1] != '\n')
        fprintf(out, "\n\\ %s\n", _("No newline at end of file"));
    }
  }
}
