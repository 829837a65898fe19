#!/usr/bin/env bash
# trimerge's benchmark: three 1,000,000-line files (a base and two
# independent 1% edits of it, from the shared text generator), merged by
# `trimerge -m` (plainly and in each --conflict-style) and listed by
# `trimerge`, against `git merge-file -p` on the same files as the peer and
# one `diff` of MYFILE and OLDFILE as the floor (trimerge runs diff twice,
# both at once). Prints the median, min and max wall time and the median
# peak memory of each (a program's peak includes its children) and the
# ratios, all measured in the same interleaved rounds.
# Targets: trimerge -m in every style at most 0.25x the peer's time and
# 0.35x its peak memory, and at most 2.5x the single diff's time.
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
    print("%s\t%.3f\t%d\t%.3f\t%.3f" % (key, t[len(t) // 2], m[len(m) // 2], t[0], t[-1]))
PY
}

echo "$lines lines, $(($(stat -c %s "$older") / 1000000)) MB per file, median of $repeat interleaved runs"
printf '%-40s %9s %9s %9s %10s\n' command seconds min max peak_MiB
declare -A t m
tab=$'\t'
styles=(merge base narrow-base)
style_commands=()
for style in "${styles[@]}"; do
  style_commands+=("trimerge -m --conflict-style=$style${tab}1${tab}$bin/trimerge${tab}-m${tab}--conflict-style=$style${tab}$mine${tab}$older${tab}$yours")
done
while IFS=$'\t' read -r key secs kib low high; do
  t[$key]=$secs
  m[$key]=$kib
  printf '%-40s %9s %9s %9s %10.1f\n' "$key" "$secs" "$low" "$high" "$(mib "$kib")"
done < <(measure_all \
  "diff mine older (floor)${tab}1${tab}$bin/diff${tab}$mine${tab}$older" \
  "trimerge -m${tab}1${tab}$bin/trimerge${tab}-m${tab}$mine${tab}$older${tab}$yours" \
  "${style_commands[@]}" \
  "trimerge (listing)${tab}1${tab}$bin/trimerge${tab}$mine${tab}$older${tab}$yours" \
  "git merge-file -p (peer)${tab}127${tab}git${tab}merge-file${tab}-p${tab}$mine${tab}$older${tab}$yours")

peer="git merge-file -p (peer)"
floor="diff mine older (floor)"
echo
for key in "trimerge -m" "${styles[@]/#/trimerge -m --conflict-style=}"; do
  printf '%-40s time %sx, memory %sx of the peer (targets 0.25x, 0.35x)\n' "$key:" \
    "$(ratio "${t[$key]}" "${t[$peer]}")" "$(ratio "${m[$key]}" "${m[$peer]}")"
done
echo "trimerge -m / floor: time $(ratio "${t[trimerge -m]}" "${t[$floor]}")x (target 2.5x)"
echo "listing / peer:      time $(ratio "${t[trimerge (listing)]}" "${t[$peer]}")x, memory $(ratio "${m[trimerge (listing)]}" "${m[$peer]}")x"

# The peaks above are ru_maxrss: the largest of the program and each child
# alone. trimerge's two diff runs overlap, so the whole tree's footprint
# is sampled too (every 5 ms, one run each): the sum of the resident sizes
# of all its processes (a file mapped by both runs counts twice), and the
# anonymous part alone (what is not the page cache of the inputs).
echo
python3 - "$bin/trimerge" "$mine" "$older" "$yours" <<'PY'
import os, subprocess, sys, time
trimerge, mine, older, yours = sys.argv[1:]
def tree(pid):
    out = [pid]
    try:
        for t in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/children" % (pid, t)) as f:
                for c in f.read().split():
                    out += tree(int(c))
    except OSError:
        pass
    return out
def sampled(argv):
    p = subprocess.Popen(argv, stdout=subprocess.DEVNULL)
    best = (0, 0)
    while p.poll() is None:
        anon = rss = 0
        for q in tree(p.pid):
            try:
                for line in open("/proc/%d/status" % q):
                    if line.startswith("RssAnon:"): anon += int(line.split()[1])
                    if line.startswith("VmRSS:"): rss += int(line.split()[1])
            except OSError:
                pass
        if rss > best[0]: best = (rss, anon)
        time.sleep(0.005)
    return best
peer = sampled(["git", "merge-file", "-p", mine, older, yours])
for label, argv in (("trimerge -m", [trimerge, "-m", mine, older, yours]),
                    ("trimerge -m --conflict-style=narrow-base",
                     [trimerge, "-m", "--conflict-style=narrow-base", mine, older, yours])):
    rss, anon = sampled(argv)
    print("%-40s tree peak %6.1f MiB (%.2fx the peer's %6.1f), anonymous %6.1f MiB (%.2fx the peer's %6.1f)"
          % (label, rss / 1024, rss / peer[0], peer[0] / 1024, anon / 1024, anon / max(peer[1], 1), peer[1] / 1024))
PY
