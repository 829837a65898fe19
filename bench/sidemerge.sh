#!/usr/bin/env bash
# sidemerge's benchmark: `yes l | sidemerge -s -o OUT L R` (every hunk taken
# from the left, unchanged runs hidden) on the 1,000,000-line pair, next to
# `diff -y --suppress-common-lines L R` on the same pair in the same run.
# Prints median wall times, the ratio, and the peak resident memory of the
# sidemerge process alone (its diff child holds both files; sidemerge
# streams), sampled from /proc while it runs; then checks that the output is
# the left file and holds no more of the disk than its own bytes.
# Targets: at most 1.2x the diff run's time; sidemerge's own peak under 16 MiB.
# Usage: bench/sidemerge.sh   (BUILD=dir picks the build; RUNS, LINES, SEED)
set -euo pipefail
source "$(dirname "$0")/text_pair.sh"
bin=$(dirname "$diff_bin")
sidemerge_bin=$bin/sidemerge
need_built "$sidemerge_bin"
out=$data/sidemerge.out

echo "$lines lines, $(($(stat -c %s "$file0") / 1000000)) MB per file, median of $runs runs"
PATH=$bin:$PATH python3 - "$runs" "$sidemerge_bin" "$diff_bin" "$file0" "$file1" "$out" <<'PY'
import os, subprocess, sys, time

runs, sidemerge, diff, left, right, out = sys.argv[1:]
runs = int(runs)

def vm_hwm_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None

def run_diff():
    start = time.perf_counter()
    code = subprocess.call([diff, "-y", "--suppress-common-lines", left, right],
                           stdout=subprocess.DEVNULL)
    if code not in (0, 1):
        sys.exit("diff: exit status %d" % code)
    return time.perf_counter() - start

def run_sidemerge():
    start = time.perf_counter()
    yes = subprocess.Popen(["yes", "l"], stdout=subprocess.PIPE)
    p = subprocess.Popen([sidemerge, "-s", "-o", out, left, right], stdin=yes.stdout,
                         stdout=subprocess.DEVNULL)
    yes.stdout.close()
    peak = 0
    while p.poll() is None:
        hwm = vm_hwm_kib(p.pid)
        if hwm:
            peak = max(peak, hwm)
        time.sleep(0.005)
    seconds = time.perf_counter() - start
    yes.kill()
    yes.wait()
    if p.returncode not in (0, 1):
        sys.exit("sidemerge: exit status %d" % p.returncode)
    return seconds, peak

diff_times, side_times, peaks = [], [], []
for _ in range(runs):
    diff_times.append(run_diff())
    seconds, peak = run_sidemerge()
    side_times.append(seconds)
    peaks.append(peak)
median = lambda xs: sorted(xs)[len(xs) // 2]
d, s, m = median(diff_times), median(side_times), median(peaks)
print("%-44s %9s %10s" % ("command", "seconds", "peak_MiB"))
print("%-44s %9.3f %10s" % ("diff -y --suppress-common-lines", d, "-"))
print("%-44s %9.3f %10.1f" % ("yes l | sidemerge -s -o OUT (sidemerge only)", s, m / 1024))
print()
print("sidemerge / diff -y: time %.2fx (target 1.2x); sidemerge peak %.1f MiB (target < 16 MiB)"
      % (s / d, m / 1024))
if open(out, "rb").read() != open(left, "rb").read():
    sys.exit("sidemerge: the output is not the left file")
# Room is reserved for the output as the merge starts; what it did not use
# must be given back.
st = os.stat(out)
if st.st_blocks * 512 > -(-st.st_size // st.st_blksize) * st.st_blksize + st.st_blksize:
    sys.exit("sidemerge: the output holds %d bytes of disk for %d bytes"
             % (st.st_blocks * 512, st.st_size))
PY
