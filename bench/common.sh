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

# alternate RUNS OUT LABEL COMMAND... [:: LABEL COMMAND...]...: runs the
# commands in turn, RUNS rounds, each with stdout to the file OUT, so that
# a load that comes and goes falls on all of them alike. Prints one line
# per command: label, median, min and max wall seconds, median and max peak
# resident KiB. Exit status 1 (the files differ) is no failure. The first
# round's order is kept in every round.
alternate() {
  python3 - "$@" <<'PY'
import os, subprocess, sys, time
runs, out = int(sys.argv[1]), sys.argv[2]
groups, cur = [], []
for a in sys.argv[3:]:
    if a == "::":
        groups.append(cur); cur = []
    else:
        cur.append(a)
groups.append(cur)
times = [[] for _ in groups]
peaks = [[] for _ in groups]
for _ in range(runs):
    for i, g in enumerate(groups):
        with open(out, "wb") as f:
            start = time.perf_counter()
            p = subprocess.Popen(g[1:], stdout=f)
            _, status, usage = os.wait4(p.pid, 0)
            times[i].append(time.perf_counter() - start)
        peaks[i].append(usage.ru_maxrss)
        code = os.waitstatus_to_exitcode(status)
        if code not in (0, 1):
            sys.exit("%s: exit status %d" % (" ".join(g[1:]), code))
for g, t, m in zip(groups, times, peaks):
    t.sort(); m.sort()
    print("%s\t%.4f\t%.4f\t%.4f\t%d\t%d" % (g[0], t[len(t) // 2], t[0], t[-1], m[len(m) // 2], m[-1]))
PY
}

# print_alternated BASELINE_LABEL < lines of alternate: a table of the
# figures with each command's median time and median peak as a ratio to
# the baseline's.
print_alternated() {
  awk -F'\t' -v base="$1" '
    { label[NR] = $1; med[NR] = $2; lo[NR] = $3; hi[NR] = $4; kib[NR] = $5
      if ($1 == base) { bt = $2; bk = $5 } }
    END {
      printf "%-40s %8s %8s %8s %9s %7s %7s\n", "command", "median", "min", "max", "peak_MiB", "time", "memory"
      for (i = 1; i <= NR; i++)
        printf "%-40s %8.3f %8.3f %8.3f %9.1f %7.2f %7.2f\n", label[i], med[i], lo[i], hi[i], kib[i] / 1024,
               (bt > 0 ? med[i] / bt : 0), (bk > 0 ? kib[i] / bk : 0)
      printf "(ratios against: %s)\n", base
    }'
}
