# Shared set-up of the diff text benchmarks, sourced by unified.sh and
# formats.sh: the settings, the generated pair ($file0, $file1) and
# median_time.
# Environment: DIFF (default BUILD/bin/diff, BUILD default build), RUNS (default 5), LINES, SEED.
root=$(cd "$(dirname "$0")/.." && pwd)
diff_bin=${DIFF:-$root/${BUILD:-build}/bin/diff}
runs=${RUNS:-5}
lines=${LINES:-1000000}
seed=${SEED:-20261220}
data=$root/bench/data
mkdir -p "$data"

gen=$data/gen_text_pair
if [[ ! -x $gen || $root/bench/gen_text_pair.cc -nt $gen ]]; then
  g++ -O2 -std=c++20 -o "$gen" "$root/bench/gen_text_pair.cc"
fi
file0=$data/unified-$lines-$seed.0
file1=$data/unified-$lines-$seed.1
if [[ ! -f $file0 || ! -f $file1 || $gen -nt $file0 ]]; then
  "$gen" "$lines" "$seed" "$file0" "$file1"
fi

# Runs "$@" RUNS times with stdout to $out; prints the median wall time in
# seconds. Exit status 1 (the files differ) is the expected one.
median_time() {
  local out=$1; shift
  local times=() start end status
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
