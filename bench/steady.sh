#!/usr/bin/env bash
# How steady diff's time is: the million-line pair of bench/diff.sh, RUNS
# rounds (default 15) alternated with `git diff --no-index`, then the
# 10,000,000-line pair (RUNS10 rounds, default 5). Prints medians, min and
# max, the worst run against the median, and the median against git's.
# Targets: on the 1M pair the worst run at most 1.3x the median and the
# median at most 0.15x git's; on the 10M pair at most 0.3x git's.
# Usage: bench/steady.sh [RUNS [RUNS10]]   (BUILD=dir or DIFF=path picks the diff)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
runs=${1:-15}
runs10=${2:-${RUNS10:-5}}
diff=${DIFF:-${BUILD:-build}/bin/diff}
data=bench/data
need_built "$diff"
build_gen
for lines in 1000000 10000000; do
  old=$data/old-$lines
  new=$data/new-$lines
  make_text_pair "$lines" 20261220 "$old" "$new"
  r=$runs
  [ "$lines" = 10000000 ] && r=$runs10
  echo
  echo "$lines lines, $(($(stat -c %s "$old") / 1000000)) MB per file; $r alternated rounds"
  alternate "$r" /dev/null \
    "wc -l (floor)" wc -l "$old" "$new" :: \
    "diff" "$diff" "$old" "$new" :: \
    "git diff --no-index" git diff --no-index --no-color --no-ext-diff "$old" "$new" >"$data/steady.out"
  print_alternated "git diff --no-index" <"$data/steady.out"
  awk -F'\t' '$1 == "diff" { printf "diff: worst run %.2fx its median\n", $4 / $2 }' "$data/steady.out"
done
rm -f "$data/steady.out"
echo "targets: 1M worst at most 1.30x the median, median at most 0.15x git; 10M at most 0.30x git"
