// The one rule the ed script and the merged file share: which blocks to
// apply, which to leave out and which to bracket as conflicts.
#include "src/trimerge/settings.h"
#include "src/trimerge/trimerge.h"

int operand_kind(three_way_block const *b, int const operand_of_role[3]) {
  if (b->kind == ALL_DIFFER) return -1;
  return operand_of_role[b->kind - ONLY_0_DIFFERS];
}

block_treatment treatment_of(int kind) {
  switch (kind) {
    case OPERAND_MINE:
      // MYFILE already has its own change.
      return BLOCK_LEFT_OUT;
    case OPERAND_OLDER:
      // Both sides made the same change; shown only when asked to.
      return settings.show_2nd ? BLOCK_BRACKETED : BLOCK_LEFT_OUT;
    case OPERAND_YOURS:
      return settings.overlap_only ? BLOCK_LEFT_OUT : BLOCK_TAKE_YOURS;
    default:
      if (settings.simple_only) return BLOCK_LEFT_OUT;
      return settings.flagging ? BLOCK_BRACKETED : BLOCK_TAKE_YOURS;
  }
}
