# Shared set-up of the diff text benchmarks, sourced by unified.sh,
# formats.sh, side.sh and sidemerge.sh: the settings and the generated pair
# ($file0, $file1); bench/common.sh gives median_time.
# Environment: DIFF (default BUILD/bin/diff, BUILD default build), RUNS (default 5), LINES, SEED.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
root=$bench_root
diff_bin=${DIFF:-$root/${BUILD:-build}/bin/diff}
runs=${RUNS:-5}
lines=${LINES:-1000000}
seed=${SEED:-20261220}
data=$root/bench/data
mkdir -p "$data"

build_gen
file0=$data/unified-$lines-$seed.0
file1=$data/unified-$lines-$seed.1
make_text_pair "$lines" "$seed" "$file0" "$file1"
