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
repeat=${1:-7}
diff=${DIFF:-${BUILD:-build}/bin/diff}
data=bench/data
mkdir -p "$data"
[ -x "$diff" ] || { echo "no $diff; run make first" >&2; exit 2; }

# The generator shared by the diff benchmarks (fixed seed: same bytes every run).
gen=$data/gen_text_pair
if [ ! -x "$gen" ] || [ bench/gen_text_pair.cc -nt "$gen" ]; then
  g++ -O2 -std=c++20 -o "$gen" bench/gen_text_pair.cc
fi
if [ ! -f "$data/new-1000000" ] || [ "$gen" -nt "$data/new-1000000" ]; then
  "$gen" 1000000 20261220 "$data/old-1000000" "$data/new-1000000"
fi
old=$data/old-1000000
new=$data/new-1000000
out=$data/ifdef.out
# The line tables ask for huge pages, so where the allocator's blocks fall
# moves the peak by megabytes from run to run; a fixed address layout makes
# the peaks comparable to the KiB.
fixed=()
setarch "$(uname -m)" -R true 2>/dev/null && fixed=(setarch "$(uname -m)" -R)

# Runs a command REPEAT times with stdout to $out; prints the median wall
# seconds, the median peak resident KiB and the output size of the last run.
measure() {
  python3 - "$repeat" "$out" "${fixed[@]}" "$@" <<'PY'
import os, subprocess, sys, time
repeat, out, argv = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
times, peaks = [], []
for _ in range(repeat):
    with open(out, "wb") as f:
        start = time.perf_counter()
        p = subprocess.Popen(argv, stdout=f)
        _, status, usage = os.wait4(p.pid, 0)
        times.append(time.perf_counter() - start)
    peaks.append(usage.ru_maxrss)
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 1):
        sys.exit("%s: exit status %d" % (" ".join(argv), code))
times.sort(); peaks.sort()
print("%.3f %d %d" % (times[len(times) // 2], peaks[len(peaks) // 2], os.path.getsize(out)))
PY
}

echo "1,000,000 lines, $(($(stat -c %s "$old") / 1000000)) MB per file, median of $repeat runs"
printf '%-30s %9s %10s %12s\n' command seconds peak_MiB output_bytes
declare -A t m
run() {  # KEY COMMAND...
  local key=$1; shift
  local secs kib bytes
  read -r secs kib bytes < <(measure "$@")
  t[$key]=$secs
  m[$key]=$kib
  printf '%-30s %9s %10.1f %12d\n' "$key" "$secs" "$(awk "BEGIN { print $kib / 1024 }")" "$bytes"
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

ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
extra() { awk "BEGIN { printf \"%+.0f\", $1 - $2 }"; }
base="diff (normal)"
echo
for key in "diff -D NAME" "line formats: new side" "line formats: old side"; do
  echo "$key / normal: time $(ratio "${t[$key]}" "${t[$base]}")x (target at most 1.3x)," \
    "memory $(extra "${m[$key]}" "${m[$base]}") KiB (target at most +128)"
done
