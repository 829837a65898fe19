#!/usr/bin/env bash
# diff's peak memory: the million-line pair of bench/diff.sh (normal and
# -u) against `git diff --no-index`, and a pair of 20,000,000 empty lines
# with 20 of them changed. For each, the peak resident size and what diff
# holds beyond the two files per line of both sides: (peak - peak on two
# empty files - both file sizes) / (lines of side 0 + lines of side 1).
# Also --diff-algorithm=minimal, patience and histogram on the million-line
# pair, the last two against git's --patience and --histogram.
# Targets: at most 0.5x the peer's peak on the million-line pair (each
# anchored algorithm against git's of that name), and at most 20 bytes per
# line of each side on top of the files on both pairs.
# Usage: bench/memory.sh [REPEAT]   (BUILD=dir or DIFF=path picks the diff)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
repeat=${1:-5}
diff=${DIFF:-${BUILD:-build}/bin/diff}
data=bench/data
mkdir -p "$data"
need_built "$diff"
build_gen
old=$data/old-1000000
new=$data/new-1000000
make_text_pair 1000000 20261220 "$old" "$new"
empty0=$data/empty-lines-20000000.0
empty1=$data/empty-lines-20000000.1
if [ ! -f "$empty1" ]; then
  python3 - "$empty0" "$empty1" <<'PY'
import sys
lines = 20000000
with open(sys.argv[1], "wb") as f:
    f.write(b"\n" * lines)
# One line in each million, at its middle, holds a letter.
with open(sys.argv[2], "wb") as f:
    for start in range(0, lines, 1000000):
        f.write(b"\n" * 500000 + b"x\n" + b"\n" * 499999)
PY
fi
none=$data/memory-empty
: >"$none"

lines_of() { wc -l <"$1"; }
read -r _ base_kib _ < <(measure "$repeat" /dev/null "$diff" "$none" "$none")

echo "median of $repeat runs; per line: bytes beyond the files per line of both sides"
printf '%-28s %9s %10s %9s\n' command seconds peak_MiB per_line
report() {  # LABEL FILE0 FILE1 COMMAND...
  local label=$1 f0=$2 f1=$3; shift 3
  local secs kib
  read -r secs kib _ < <(measure "$repeat" /dev/null "$@")
  local bytes=$(($(stat -c %s "$f0") + $(stat -c %s "$f1")))
  local lines=$(($(lines_of "$f0") + $(lines_of "$f1")))
  per=$(awk "BEGIN { printf \"%.1f\", (($kib - $base_kib) * 1024 - $bytes) / $lines }")
  peak=$kib
  printf '%-28s %9s %10.1f %9s\n' "$label" "$secs" "$(mib "$kib")" "$per"
}
report "diff, 1M lines" "$old" "$new" "$diff" "$old" "$new"
ours=$peak
report "diff -u, 1M lines" "$old" "$new" "$diff" -u "$old" "$new"
ours_u=$peak
report "git diff --no-index, 1M" "$old" "$new" git diff --no-index --no-color --no-ext-diff "$old" "$new"
peer=$peak
# Every algorithm shares the line stage; the anchored ones against git's.
for algorithm in minimal patience histogram; do
  report "diff --diff-algorithm=$algorithm" "$old" "$new" "$diff" --diff-algorithm="$algorithm" "$old" "$new"
  declare "ours_$algorithm=$peak"
done
for algorithm in patience histogram; do
  report "git --$algorithm, 1M" "$old" "$new" git diff --no-index --no-color --no-ext-diff \
    --"$algorithm" "$old" "$new"
  declare "peer_$algorithm=$peak"
done
report "diff, 20M empty lines" "$empty0" "$empty1" "$diff" "$empty0" "$empty1"
echo
echo "diff    / peer peak: $(ratio "$ours" "$peer")x (target 0.5x)"
echo "diff -u / peer peak: $(ratio "$ours_u" "$peer")x (target 0.5x)"
echo "patience / git --patience peak: $(ratio "$ours_patience" "$peer_patience")x (target 0.5x)"
echo "histogram / git --histogram peak: $(ratio "$ours_histogram" "$peer_histogram")x (target 0.5x)"
echo "diff on two empty files: $(awk "BEGIN { printf \"%.1f\", $base_kib / 1024 }") MiB"
