#!/usr/bin/env bash
# Two builds of diff side by side on the million-line pair of bench/diff.sh:
# a baseline (BASE=path of another diff, e.g. one built from an older
# commit) and this build, with `git diff --no-index` as the peer and
# `wc -l` as the floor, all alternated round by round. Shows what one
# change gains; the options after the run count go to both diffs.
# Usage: BASE=path bench/versus.sh [RUNS [OPTION...]]   (BUILD=dir or DIFF=path picks this diff)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
runs=${1:-11}
shift || true
diff=${DIFF:-${BUILD:-build}/bin/diff}
base=${BASE:?BASE=path of the baseline diff}
lines=${LINES:-1000000}
data=bench/data
need_built "$diff" "$base"
build_gen
old=$data/old-$lines
new=$data/new-$lines
make_text_pair "$lines" 20261220 "$old" "$new"
echo "$lines lines, options: ${*:-(none)}; $runs alternated rounds"
alternate "$runs" /dev/null \
  "wc -l (floor)" wc -l "$old" "$new" :: \
  "baseline diff" "$base" "$@" "$old" "$new" :: \
  "this diff" "$diff" "$@" "$old" "$new" :: \
  "git diff --no-index" git diff --no-index --no-color --no-ext-diff "$old" "$new" |
  print_alternated "git diff --no-index"
