#!/usr/bin/env bash
# The if-then-else output on diff's 1,000,000-line benchmark pair (1%
# scattered edits): -D NAME and the line formats that print one side, whose
# output is a whole file, next to the normal style of the same build in the
# same run. Every command writes to a file in bench/data. Prints median wall
# time and peak memory of each and the ratios against the normal style.
# Targets: at most 1.3x the normal style's time, and no more memory than
# the normal style plus the 128 KiB output buffer.
# Usage: bench/ifdef.sh [REPEAT]   (BUILD=dir or DIFF=path picks the diff)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
repeat=${1:-7}
diff=${DIFF:-${BUILD:-build}/bin/diff}
data=bench/data
mkdir -p "$data"
need_built "$diff"
build_gen
old=$data/old-1000000
new=$data/new-1000000
make_text_pair 1000000 20261220 "$old" "$new"
out=$data/ifdef.out
# The line tables ask for huge pages, so where the allocator's blocks fall
# moves the peak by megabytes from run to run; a fixed address layout makes
# the peaks comparable to the KiB.
fixed=()
setarch "$(uname -m)" -R true 2>/dev/null && fixed=(setarch "$(uname -m)" -R)

echo "1,000,000 lines, $(($(stat -c %s "$old") / 1000000)) MB per file, median of $repeat runs"
printf '%-30s %9s %10s %12s\n' command seconds peak_MiB output_bytes
declare -A t m
run() {  # KEY COMMAND...
  local key=$1; shift
  local secs kib bytes
  read -r secs kib bytes < <(measure "$repeat" "$out" "${fixed[@]}" "$@")
  t[$key]=$secs
  m[$key]=$kib
  printf '%-30s %9s %10.1f %12d\n' "$key" "$secs" "$(mib "$kib")" "$bytes"
}
run "diff (normal)" "$diff" "$old" "$new"
run "diff -D NAME" "$diff" -D NAME "$old" "$new"
run "line formats: new side" "$diff" --old-line-format= --new-line-format=%L \
  --unchanged-line-format=%L "$old" "$new"
run "line formats: old side" "$diff" --old-line-format=%L --new-line-format= \
  --unchanged-line-format=%L "$old" "$new"
# No block copy applies: every line goes through the template (no target).
run "line format %dn %l (per line)" "$diff" '--line-format=%dn %l
' "$old" "$new"

extra() { awk "BEGIN { printf \"%+.0f\", $1 - $2 }"; }
base="diff (normal)"
echo
for key in "diff -D NAME" "line formats: new side" "line formats: old side"; do
  echo "$key / normal: time $(ratio "${t[$key]}" "${t[$base]}")x (target at most 1.3x)," \
    "memory $(extra "${m[$key]}" "${m[$base]}") KiB (target at most +128)"
done
