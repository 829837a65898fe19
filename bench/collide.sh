#!/usr/bin/env bash
# diff on inputs that defeat a weak line hash, against ordinary lines of the
# same count: lines crafted to collide under the former hash (made by
# bench/gen_collide.py from that hash itself), lines of one random 8-letter
# unit repeated 8 times, and the text of bench/gen_text_pair.cc; 50,000 and
# 200,000 lines, each pair with about 1% of its lines edited. Prints the
# median wall time of diff and of `git diff --no-index` for each, and each
# input's time as a ratio of the ordinary lines' time.
# Target: crafted and repeated-unit lines within 2x the ordinary lines.
# With BEFORE=path-to-an-older-diff, also times that diff (once; the former
# hash takes minutes on the crafted 200,000 lines) and checks that both
# print the same bytes.
# Usage: bench/collide.sh [REPEAT]   (BUILD=dir or DIFF=path picks the diff)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
repeat=${1:-5}
diff=${DIFF:-${BUILD:-build}/bin/diff}
before=${BEFORE:-}
data=bench/data
mkdir -p "$data"
need_built "$diff"
build_gen

make_pair() {  # KIND LINES: makes $data/collide-KIND-LINES.{0,1} once
  local base=$data/collide-$1-$2
  if [ -f "$base.1" ] && [ "$base.1" -nt bench/gen_collide.py ] && [ "$base.1" -nt "$gen" ]; then
    [ -f "$base.txt" ] && cat "$base.txt"
    return
  fi
  if [ "$1" = ordinary ]; then
    "$gen" "$2" 20261221 "$base.0" "$base.1"
  else
    python3 bench/gen_collide.py "$1" "$2" 20261221 "$base.0" "$base.1" >"$base.txt"
    cat "$base.txt"
  fi
}

# median REPEAT COMMAND...: runs COMMAND REPEAT times with stdout to
# /dev/null; prints the median wall seconds.
median() {
  measure "$1" /dev/null "${@:2}" | cut -d' ' -f1
}

for lines in 50000 200000; do
  for kind in ordinary crafted repeated; do make_pair "$kind" "$lines"; done
done
echo "median of $repeat runs; ratio: against ordinary lines of the same count"
printf '%-10s %8s %9s %7s %9s' input lines diff ratio git
[ -n "$before" ] && printf ' %9s %s' before output
echo
for lines in 50000 200000; do
  for kind in ordinary crafted repeated; do
    base=$data/collide-$kind-$lines
    secs=$(median "$repeat" "$diff" "$base.0" "$base.1")
    [ "$kind" = ordinary ] && ordinary=$secs
    peer=$(median "$repeat" git diff --no-index --no-color --no-ext-diff "$base.0" "$base.1")
    printf '%-10s %8s %9s %6sx %9s' "$kind" "$lines" "$secs" "$(ratio "$secs" "$ordinary")" "$peer"
    if [ -n "$before" ]; then
      old_secs=$(median 1 "$before" "$base.0" "$base.1")
      ours=$("$diff" "$base.0" "$base.1" | sha256sum) || true
      theirs=$("$before" "$base.0" "$base.1" | sha256sum) || true
      [ "$ours" = "$theirs" ] && same=identical || same=DIFFERENT
      printf ' %9s %s' "$old_secs" "$same"
    fi
    echo
  done
done
