#!/usr/bin/env bash
# Times diff's line-oriented formats (normal, -e, -f, -n) of this build on
# the generated 1,000,000-line pair of unified.sh (1% of the lines changed),
# next to `git diff --no-index -U0`, the closest outside peer. Prints the
# median wall time of several runs and the output size of each.
# Environment: DIFF (default BUILD/bin/diff, BUILD default build), RUNS (default 5), LINES, SEED.
set -euo pipefail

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

# Runs "$@" RUNS times with stdout to $out; prints the median wall time.
# Exit status 1 (the files differ) is the expected one.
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

out=$data/formats.out
printf 'input: %s lines, %s and %s bytes\n' "$lines" "$(wc -c <"$file0")" "$(wc -c <"$file1")"
printf '%-28s %10s %12s\n' program 'wall (s)' 'output bytes'
for style in --normal -e -f -n; do
  t=$(median_time "$out" "$diff_bin" "$style" "$file0" "$file1")
  printf '%-28s %10.3f %12d\n' "diff $style" "$t" "$(wc -c <"$out")"
done
t=$(median_time "$out" git --no-pager diff --no-index --no-color -U0 "$file0" "$file1")
printf '%-28s %10.3f %12d\n' "git diff --no-index -U0" "$t" "$(wc -c <"$out")"
