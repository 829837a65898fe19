#!/usr/bin/env bash
# trimerge's benchmark: three 1,000,000-line files (a base and two
# independent 1% edits of it, from the shared text generator), merged by
# `trimerge -m` and listed by `trimerge`, against `git merge-file -p` on the
# same files as the peer and one `diff` of MYFILE and OLDFILE as the floor
# (trimerge runs diff twice). Prints the median wall time and peak memory
# of each (a program's peak includes its children) and the ratios.
# Targets: trimerge -m at most 0.7x the peer's time and memory, and at most
# 2.5x the single diff's time.
# Usage: bench/trimerge.sh [REPEAT]   (BUILD=dir picks the build)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
repeat=${1:-5}
bin=${BUILD:-build}/bin
data=bench/data
mkdir -p "$data"
need_built "$bin/trimerge" "$bin/diff"
# trimerge finds the diff it runs on the search path: this build's.
PATH=$(cd "$bin" && pwd):$PATH
export PATH

build_gen
lines=1000000
older=$data/tri-older-$lines
mine=$data/tri-mine-$lines
yours=$data/tri-yours-$lines
# The same base (seed 20261220) with two different edit seeds.
make_text_pair "$lines" 20261220 "$older" "$mine" 1
make_text_pair "$lines" 20261220 "$older" "$yours" 2

# Runs the commands in turn, REPEAT rounds, so that a busy machine slows
# them alike; prints per command its median wall seconds and the median
# peak resident KiB of the command and the children it waited for. Each
# command is KEY, MAX_OK and its ARGV joined by tabs; MAX_OK is the largest exit
# status that is no failure (git merge-file returns its count of
# conflicts, up to 127).
measure_all() {
  python3 - "$repeat" "$@" <<'PY'
import os, subprocess, sys, time
repeat = int(sys.argv[1])
cmds = [c.split("\t") for c in sys.argv[2:]]
times = {c[0]: [] for c in cmds}
peaks = {c[0]: [] for c in cmds}
for _ in range(repeat):
    for key, max_ok, *argv in cmds:
        start = time.perf_counter()
        p = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(p.pid, 0)
        times[key].append(time.perf_counter() - start)
        peaks[key].append(usage.ru_maxrss)
        code = os.waitstatus_to_exitcode(status)
        if code < 0 or code > int(max_ok):
            sys.exit("%s: exit status %d" % (" ".join(argv), code))
for key, *_ in cmds:
    t = sorted(times[key]); m = sorted(peaks[key])
    print("%s\t%.3f\t%d" % (key, t[len(t) // 2], m[len(m) // 2]))
PY
}

echo "$lines lines, $(($(stat -c %s "$older") / 1000000)) MB per file, median of $repeat interleaved runs"
printf '%-34s %9s %10s\n' command seconds peak_MiB
declare -A t m
tab=$'\t'
while IFS=$'\t' read -r key secs kib; do
  t[$key]=$secs
  m[$key]=$kib
  printf '%-34s %9s %10.1f\n' "$key" "$secs" "$(mib "$kib")"
done < <(measure_all \
  "diff mine older (floor)${tab}1${tab}$bin/diff${tab}$mine${tab}$older" \
  "trimerge -m${tab}1${tab}$bin/trimerge${tab}-m${tab}$mine${tab}$older${tab}$yours" \
  "trimerge (listing)${tab}1${tab}$bin/trimerge${tab}$mine${tab}$older${tab}$yours" \
  "git merge-file -p (peer)${tab}127${tab}git${tab}merge-file${tab}-p${tab}$mine${tab}$older${tab}$yours")

peer="git merge-file -p (peer)"
floor="diff mine older (floor)"
echo
echo "trimerge -m / peer:  time $(ratio "${t[trimerge -m]}" "${t[$peer]}")x, memory $(ratio "${m[trimerge -m]}" "${m[$peer]}")x (target 0.7x)"
echo "trimerge -m / floor: time $(ratio "${t[trimerge -m]}" "${t[$floor]}")x (target 2.5x)"
echo "listing / peer:      time $(ratio "${t[trimerge (listing)]}" "${t[$peer]}")x, memory $(ratio "${m[trimerge (listing)]}" "${m[$peer]}")x"
