#!/usr/bin/env bash
# Times `diff -u` of this build against `git diff --no-index -U3` on a
# generated pair of 1,000,000-line files (about 48 MB each, 1% of the lines
# changed, inserted or deleted). Prints the median wall time of several runs,
# the output sizes and the ratios; the target is a time ratio of at most 0.7.
# Environment: see bench/text_pair.sh.
set -euo pipefail

source "$(dirname "$0")/text_pair.sh"

ours_out=$data/unified.ours.out
peer_out=$data/unified.peer.out
ours=$(median_time "$ours_out" "$diff_bin" -u "$file0" "$file1")
peer=$(median_time "$peer_out" git --no-pager diff --no-index --no-color -U3 "$file0" "$file1")
ours_bytes=$(wc -c <"$ours_out")
peer_bytes=$(wc -c <"$peer_out")

printf 'input: %s lines, %s and %s bytes\n' "$lines" "$(wc -c <"$file0")" "$(wc -c <"$file1")"
printf '%-28s %10s %12s\n' program 'wall (s)' 'output bytes'
printf '%-28s %10.3f %12d\n' "diff -u" "$ours" "$ours_bytes"
printf '%-28s %10.3f %12d\n' "git diff --no-index -U3" "$peer" "$peer_bytes"
# git shows a function line after every hunk range by default; without that
# text (and git's own header lines) the two outputs should match exactly.
body_bytes() {
  awk '/^diff --git |^index / && !seen_hunk { next }
       /^@@ / { seen_hunk = 1; sub(/ @@ .*/, " @@") }
       /^(---|\+\+\+) / && !seen_hunk { next }
       { n += length($0) + 1 } END { printf "%d", n }' "$1"
}
printf 'hunk lines without headers and function text: %s and %s bytes\n' \
  "$(body_bytes "$ours_out")" "$(body_bytes "$peer_out")"
awk -v o="$ours" -v p="$peer" -v ob="$ours_bytes" -v pb="$peer_bytes" \
  'BEGIN { printf "time ratio %.3f (target <= 0.7), output ratio %.4f\n", o / p, ob / pb }'
