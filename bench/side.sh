#!/usr/bin/env bash
# Times the side-by-side style of this build next to the normal style on the
# generated 1,000,000-line pair of bench/text_pair.sh (1% of the lines
# changed), all in the same run. Targets: `diff -y`, which prints every line
# of both files, at most 2x the normal style's time; `diff -y
# --suppress-common-lines` at most 1.2x. Also shows the merge-assist stream.
# Environment: see bench/text_pair.sh.
set -euo pipefail

source "$(dirname "$0")/text_pair.sh"

out=$data/side.out
printf 'input: %s lines, %s and %s bytes\n' "$lines" "$(wc -c <"$file0")" "$(wc -c <"$file1")"
printf '%-44s %10s %12s %8s\n' program 'wall (s)' 'output bytes' ratio
normal=$(median_time "$out" "$diff_bin" "$file0" "$file1")
printf '%-44s %10.3f %12d %8s\n' "diff (normal)" "$normal" "$(wc -c <"$out")" 1
row() {
  local name=$1 target=$2; shift 2
  local t
  t=$(median_time "$out" "$diff_bin" "$@" "$file0" "$file1")
  awk -v n="$name" -v t="$t" -v b="$(wc -c <"$out")" -v base="$normal" -v goal="$target" \
    'BEGIN { printf "%-44s %10.3f %12d %8.3f%s\n", n, t, b, t / base,
             goal ? sprintf(" (target <= %s)", goal) : "" }'
}
row "diff -y" 2 -y
row "diff -y --suppress-common-lines" 1.2 -y --suppress-common-lines
row "diff -y -t" "" -y -t
row "diff --sidemerge-merge-assist" "" --sidemerge-merge-assist
