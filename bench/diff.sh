#!/usr/bin/env bash
# diff's main benchmark: a pair of 1,000,000-line files with 1% scattered
# edits, compared by this diff (normal, -q, -u), with `wc -l` as the floor
# and `git diff --no-index` as the peer. Prints the median wall time and
# peak memory of each, the ratios against the peer, and a 100,000 /
# 1,000,000 / 4,000,000-line series of the normal style for scaling.
# Targets: diff at most 0.7x the peer's time and memory; 10x the lines at
# most 11x the time.
# Usage: bench/diff.sh [REPEAT]   (BUILD=dir or DIFF=path picks the diff)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
repeat=${1:-5}
diff=${DIFF:-${BUILD:-build}/bin/diff}
data=bench/data
mkdir -p "$data"
need_built "$diff"
build_gen

pair() {  # LINES: makes $data/old-LINES and $data/new-LINES once
  make_text_pair "$1" 20261220 "$data/old-$1" "$data/new-$1"
}

pair 1000000
old=$data/old-1000000
new=$data/new-1000000
echo "1,000,000 lines, $(($(stat -c %s "$old") / 1000000)) MB per file, median of $repeat runs"
printf '%-34s %9s %10s\n' command seconds peak_MiB
declare -A t m
run() {  # KEY COMMAND...
  local key=$1; shift
  local secs kib
  read -r secs kib _ < <(measure "$repeat" /dev/null "$@")
  t[$key]=$secs
  m[$key]=$kib
  printf '%-34s %9s %10.1f\n' "$key" "$secs" "$(mib "$kib")"
}
run "wc -l (floor)" wc -l "$old" "$new"
run "diff" "$diff" "$old" "$new"
run "diff -q" "$diff" -q "$old" "$new"
run "diff -u" "$diff" -u "$old" "$new"
run "git diff --no-index (-U3)" git diff --no-index --no-color --no-ext-diff "$old" "$new"

peer="git diff --no-index (-U3)"
echo
echo "diff    / peer: time $(ratio "${t[diff]}" "${t[$peer]}")x, memory $(ratio "${m[diff]}" "${m[$peer]}")x (target 0.7x)"
echo "diff -u / peer: time $(ratio "${t[diff -u]}" "${t[$peer]}")x, memory $(ratio "${m[diff -u]}" "${m[$peer]}")x (target 0.7x)"

echo
echo "scaling, normal style"
printf '%-12s %9s %10s\n' lines seconds peak_MiB
prev=""
for lines in 100000 1000000 4000000; do
  pair "$lines"
  read -r secs kib _ < <(measure "$repeat" /dev/null "$diff" "$data/old-$lines" "$data/new-$lines")
  printf '%-12s %9s %10.1f\n' "$lines" "$secs" "$(mib "$kib")"
  eval "s_$lines=$secs"
done
echo "1,000,000 / 100,000 lines: $(ratio "$s_1000000" "$s_100000")x the time (target at most 11x)"
echo "4,000,000 / 1,000,000 lines: $(ratio "$s_4000000" "$s_1000000")x the time (linear: 4x)"
