// From change flags to the edit script: runs of changes slide to canonical
// places (merged where equal lines allow, lined up with the other side's
// changes where they can), then each pair of touching runs becomes one
// change_record.
#include "lib/xalloc.h"
#include "src/diff/diff.h"
#include "src/diff/engine/engine.h"

namespace {

change_record *add_change(lin line0, lin line1, lin deleted, lin inserted, change_record *next) {
  change_record *change = static_cast<change_record *>(xmalloc(sizeof *change));
  *change = change_record{next, inserted, deleted, line0, line1, false};
  return change;
}

// REQUIRES: the flags of both sides have a zero byte before index 0 and at
// index middle_lines; the scans below stop on them.
template <typename number>
void shift_side(input_file *file, char const *other_changed) {
  char *changed = file->change_flags;
  number const *classes = static_cast<number const *>(file->line_class);
  lin const i_end = file->middle_lines;
  lin i = 0, j = 0;
  for (;;) {
    // J follows the line of the other side that corresponds to I.
    while (i < i_end && !changed[i]) {
      while (other_changed[j++]) continue;
      i++;
    }
    if (i == i_end) break;

    lin start = i;
    while (changed[++i]) continue;
    while (other_changed[j]) j++;

    lin run_length, corresponding;
    do {
      run_length = i - start;
      // Up as far as equal lines allow, merging with runs above.
      while (start != 0 && classes[start - 1] == classes[i - 1]) {
        changed[--start] = 1;
        changed[--i] = 0;
        while (changed[start - 1]) start--;
        while (other_changed[--j]) continue;
      }
      corresponding = other_changed[j - 1] ? i : i_end;
      // Then down as far as they allow, merging with runs below.
      while (i != i_end && classes[start] == classes[i]) {
        changed[start++] = 0;
        changed[i++] = 1;
        while (changed[i]) i++;
        while (other_changed[++j]) corresponding = i;
      }
    } while (run_length != i - start);

    // Back up to where the run lines up with a change on the other side.
    while (corresponding < i) {
      changed[--start] = 1;
      changed[--i] = 0;
      while (other_changed[--j]) continue;
    }
  }
}

}  // namespace

void shift_boundaries(input_file sides[2]) {
  if (sides[0].narrow_classes) {
    shift_side<narrow_class>(&sides[0], sides[1].change_flags);
    shift_side<narrow_class>(&sides[1], sides[0].change_flags);
  } else {
    shift_side<lin>(&sides[0], sides[1].change_flags);
    shift_side<lin>(&sides[1], sides[0].change_flags);
  }
}

change_record *build_script(input_file sides[2]) {
  char const *changed0 = sides[0].change_flags, *changed1 = sides[1].change_flags;
  change_record *script = nullptr;
  lin i0 = sides[0].middle_lines, i1 = sides[1].middle_lines;
  // Unchanged lines pair up, so both sides reach index 0 together.
  while (i0 >= 0 || i1 >= 0) {
    if (changed0[i0 - 1] || changed1[i1 - 1]) {
      lin line0 = i0, line1 = i1;
      while (changed0[i0 - 1]) i0--;
      while (changed1[i1 - 1]) i1--;
      script = add_change(i0, i1, line0 - i0, line1 - i1, script);
    }
    i0--, i1--;
  }
  return script;
}

change_record *build_reverse_script(input_file sides[2]) {
  char const *changed0 = sides[0].change_flags, *changed1 = sides[1].change_flags;
  change_record *script = nullptr;
  lin len0 = sides[0].middle_lines, len1 = sides[1].middle_lines;
  lin i0 = 0, i1 = 0;
  while (i0 < len0 || i1 < len1) {
    if (changed0[i0] || changed1[i1]) {
      lin line0 = i0, line1 = i1;
      while (changed0[i0]) i0++;
      while (changed1[i1]) i1++;
      script = add_change(line0, line1, i0 - line0, i1 - line1, script);
    }
    i0++, i1++;
  }
  return script;
}
