#!/usr/bin/env bash
# Times diff's line-oriented formats (normal, -e, -f, -n) of this build on
# the generated 1,000,000-line pair of unified.sh (1% of the lines changed),
# next to `git diff --no-index -U0`, the closest outside peer. Prints the
# median wall time of several runs and the output size of each.
# Environment: see bench/text_pair.sh.
set -euo pipefail

source "$(dirname "$0")/text_pair.sh"

out=$data/formats.out
printf 'input: %s lines, %s and %s bytes\n' "$lines" "$(wc -c <"$file0")" "$(wc -c <"$file1")"
printf '%-28s %10s %12s\n' program 'wall (s)' 'output bytes'
for style in --normal -e -f -n; do
  t=$(median_time "$out" "$diff_bin" "$style" "$file0" "$file1")
  printf '%-28s %10.3f %12d\n' "diff $style" "$t" "$(wc -c <"$out")"
done
t=$(median_time "$out" git --no-pager diff --no-index --no-color -U0 "$file0" "$file1")
printf '%-28s %10.3f %12d\n' "git diff --no-index -U0" "$t" "$(wc -c <"$out")"
