#!/usr/bin/env bash
# diff's peak memory: the million-line pair of bench/diff.sh (normal and
# -u) against `git diff --no-index`, and a pair of 20,000,000 empty lines
# with 20 of them changed. For each, the peak resident size and what diff
# holds beyond the two files per line of both sides: (peak - peak on two
# empty files - both file sizes) / (lines of side 0 + lines of side 1).
# Targets: at most 0.5x the peer's peak on the million-line pair, and at
# most 20 bytes per line of each side on top of the files on both pairs.
# Usage: bench/memory.sh [REPEAT]   (BUILD=dir or DIFF=path picks the diff)
set -euo pipefail
cd "$(dirname "$0")/.."
repeat=${1:-5}
diff=${DIFF:-${BUILD:-build}/bin/diff}
data=bench/data
mkdir -p "$data"
[ -x "$diff" ] || { echo "no $diff; run make first" >&2; exit 2; }

gen=$data/gen_text_pair
if [ ! -x "$gen" ] || [ bench/gen_text_pair.cc -nt "$gen" ]; then
  g++ -O2 -std=c++20 -o "$gen" bench/gen_text_pair.cc
fi
old=$data/old-1000000
new=$data/new-1000000
if [ ! -f "$new" ] || [ "$gen" -nt "$new" ]; then
  "$gen" 1000000 20261220 "$old" "$new"
fi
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

# Runs a command REPEAT times with stdout to /dev/null; prints the median
# wall seconds and the median peak resident KiB.
measure() {
  python3 - "$repeat" "$@" <<'PY'
import os, subprocess, sys, time
repeat, argv = int(sys.argv[1]), sys.argv[2:]
times, peaks = [], []
for _ in range(repeat):
    start = time.perf_counter()
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    times.append(time.perf_counter() - start)
    peaks.append(usage.ru_maxrss)
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        sys.exit("%s: exit status %d" % (" ".join(argv), code))
times.sort(); peaks.sort()
print("%.3f %d" % (times[len(times) // 2], peaks[len(peaks) // 2]))
PY
}

lines_of() { wc -l <"$1"; }
read -r _ base_kib < <(measure "$diff" "$none" "$none")

echo "median of $repeat runs; per line: bytes beyond the files per line of both sides"
printf '%-28s %9s %10s %9s\n' command seconds peak_MiB per_line
report() {  # LABEL FILE0 FILE1 COMMAND...
  local label=$1 f0=$2 f1=$3; shift 3
  local secs kib
  read -r secs kib < <(measure "$@")
  local bytes=$(($(stat -c %s "$f0") + $(stat -c %s "$f1")))
  local lines=$(($(lines_of "$f0") + $(lines_of "$f1")))
  per=$(awk "BEGIN { printf \"%.1f\", (($kib - $base_kib) * 1024 - $bytes) / $lines }")
  peak=$kib
  printf '%-28s %9s %10.1f %9s\n' "$label" "$secs" "$(awk "BEGIN { print $kib / 1024 }")" "$per"
}
report "diff, 1M lines" "$old" "$new" "$diff" "$old" "$new"
ours=$peak
report "diff -u, 1M lines" "$old" "$new" "$diff" -u "$old" "$new"
ours_u=$peak
report "git diff --no-index, 1M" "$old" "$new" git diff --no-index --no-color --no-ext-diff "$old" "$new"
peer=$peak
report "diff, 20M empty lines" "$empty0" "$empty1" "$diff" "$empty0" "$empty1"
echo
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
echo "diff    / peer peak: $(ratio "$ours" "$peer")x (target 0.5x)"
echo "diff -u / peer peak: $(ratio "$ours_u" "$peer")x (target 0.5x)"
echo "diff on two empty files: $(awk "BEGIN { printf \"%.1f\", $base_kib / 1024 }") MiB"
