# Shared pieces of the benchmarks, sourced by the bench/*.sh scripts: the
# text pair generator, a command's median wall time and peak memory, and
# ratios. Sets bench_root (the top of the tree) and gen (the generator).
bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
gen=$bench_root/bench/data/gen_text_pair

# need_built PROGRAM...: stops with status 2 unless each one is built.
need_built() {
  local p
  for p; do
    [ -x "$p" ] || { echo "no $p; run make first" >&2; exit 2; }
  done
}

# build_gen: compiles the generator shared by the text benchmarks (fixed
# seed: same bytes every run) when it is missing or older than its source.
build_gen() {
  local src=$bench_root/bench/gen_text_pair.cc
  mkdir -p "$(dirname "$gen")"
  if [ ! -x "$gen" ] || [ "$src" -nt "$gen" ]; then
    g++ -O2 -std=c++20 -o "$gen" "$src"
  fi
}

# make_text_pair LINES SEED FILE0 FILE1 [EDIT_SEED]: writes the generated
# pair unless both files are there and newer than the generator.
# REQUIRES: build_gen has run.
make_text_pair() {
  if [ ! -f "$3" ] || [ ! -f "$4" ] || [ "$gen" -nt "$3" ] || [ "$gen" -nt "$4" ]; then
    "$gen" "$@"
  fi
}

# measure REPEAT OUT COMMAND...: runs COMMAND REPEAT times with stdout to
# the file OUT (/dev/null to drop it); prints the median wall seconds, the
# median peak resident KiB and the size of OUT after the last run. Exit
# status 1 (the files differ) is no failure.
measure() {
  python3 - "$@" <<'PY'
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

# median_time OUT COMMAND...: runs COMMAND $runs times with stdout to OUT;
# prints the median wall time in seconds, timed by the shell itself. Exit
# status 1 (the files differ) is the expected one.
# REQUIRES: runs is set.
median_time() {
  local out=$1; shift
  local times=() start end status i
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    status=0
    "$@" >"$out" || status=$?
    end=$EPOCHREALTIME
    if ((status > 1)); then echo "$1 failed with status $status" >&2; exit 2; fi
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | sed -n "$(((runs + 1) / 2))p"
}

# ratio A B: A / B to two places.
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }

# mib KIB: KIB in MiB.
mib() { awk "BEGIN { print $1 / 1024 }"; }
