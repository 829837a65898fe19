#!/usr/bin/env bash
# --diff-algorithm=patience and histogram against git's algorithms of those
# names and against our own default, alternated round by round (medians,
# min and max of wall time, peak memory):
#   1. the million-line pair of bench/diff.sh, beside git --patience and
#      git --histogram;
#   2. every kind of input of bench/: ordinary text, lines crafted to
#      collide, lines of one repeated unit (bench/gen_collide.py), low
#      entropy (16 distinct short lines) and shuffled lines, each beside
#      our default;
#   3. a crafted pair that would make an anchored search quadratic: all
#      lines distinct, each repeated, in reverse order on the new side, at
#      doubling sizes (the time should double with the size, not quadruple).
# Targets: on the 1M pair each at most 0.25x git's time and 0.5x its peak
# memory; on every input within 1.5x of our default; no quadratic growth.
# Usage: bench/algorithms.sh [RUNS]   (BUILD=dir or DIFF=path picks the diff)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
runs=${1:-${RUNS:-5}}
diff=${DIFF:-${BUILD:-build}/bin/diff}
data=bench/data
mkdir -p "$data"
need_built "$diff"
build_gen
out=$data/algorithms.out

echo "1. the 1M-line pair, $runs alternated rounds"
old=$data/old-1000000
new=$data/new-1000000
make_text_pair 1000000 20261220 "$old" "$new"
git_diff=(git diff --no-index --no-color --no-ext-diff)
alternate "$runs" /dev/null \
  "diff (myers)" "$diff" "$old" "$new" :: \
  "diff --diff-algorithm=patience" "$diff" --diff-algorithm=patience "$old" "$new" :: \
  "git --patience" "${git_diff[@]}" --patience "$old" "$new" :: \
  "diff --diff-algorithm=histogram" "$diff" --diff-algorithm=histogram "$old" "$new" :: \
  "git --histogram" "${git_diff[@]}" --histogram "$old" "$new" >"$out"
print_alternated "diff (myers)" <"$out"
awk -F'\t' '
  { med[$1] = $2; kib[$1] = $5 }
  END {
    split("patience histogram", names, " ")
    for (i = 1; i <= 2; i++) {
      ours = "diff --diff-algorithm=" names[i]; peer = "git --" names[i]
      printf "%s against git: time %.2fx, peak memory %.2fx (targets 0.25x, 0.50x)\n",
             names[i], med[ours] / med[peer], kib[ours] / kib[peer]
    }
  }' "$out"

# make_other KIND LINES: $data/algo-KIND-LINES.{0,1} once.
make_other() {
  local base=$data/algo-$1-$2
  [ -f "$base.1" ] && [ "$base.1" -nt "$0" ] && return
  case $1 in
    crafted | repeated) python3 bench/gen_collide.py "$1" "$2" 20261221 "$base.0" "$base.1" >/dev/null ;;
    ordinary) "$gen" "$2" 20261221 "$base.0" "$base.1" ;;
    low-entropy | shuffled | reversed | reversed-unique)
      python3 - "$1" "$2" "$base.0" "$base.1" <<'PY'
import random, sys
kind, count, old_name, new_name = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
rng = random.Random(20261223)
if kind == "low-entropy":
    pool = ["%s\n" % w for w in "{ } ; x y return if else end begin a b 0 1 - +".split()]
    old = [rng.choice(pool) for _ in range(count)]
    new = [l if rng.random() > 0.01 else rng.choice(pool) for l in old]
elif kind == "shuffled":
    old = ["line %d of the text\n" % i for i in range(count)]
    new = old[:]
    rng.shuffle(new)
elif kind == "reversed":
    # All lines distinct, each twice, the new side in reverse order.
    old = ["line %d\n" % (i // 2) for i in range(count)]
    new = old[::-1]
else:
    # All lines distinct and unique, the new side in reverse order: every
    # line anchors, and the longest run of anchors in order is one line.
    old = ["line %d\n" % i for i in range(count)]
    new = old[::-1]
open(old_name, "w").writelines(old)
open(new_name, "w").writelines(new)
PY
      ;;
  esac
}

echo
echo "2. every kind of input against our default, $runs alternated rounds"
for input in "ordinary 1000000" "crafted 200000" "repeated 200000" "low-entropy 200000" \
  "shuffled 200000"; do
  set -- $input
  make_other "$1" "$2"
  base=$data/algo-$1-$2
  echo
  echo "$1, $2 lines"
  alternate "$runs" /dev/null \
    "myers" "$diff" "$base.0" "$base.1" :: \
    "patience" "$diff" --diff-algorithm=patience "$base.0" "$base.1" :: \
    "histogram" "$diff" --diff-algorithm=histogram "$base.0" "$base.1" >"$out"
  print_alternated "myers" <"$out"
done
echo "(target: patience and histogram at most 1.50x myers on each)"

for kind in reversed reversed-unique; do
  echo
  if [ "$kind" = reversed ]; then
    echo "3. all lines distinct, each repeated, reversed on the new side; $runs rounds each"
  else
    echo "3b. all lines distinct and unique, reversed on the new side; $runs rounds each"
  fi
  printf '%-10s %10s %10s %10s\n' lines myers patience histogram
  for lines in 100000 200000 400000 800000; do
    make_other "$kind" "$lines"
    base=$data/algo-$kind-$lines
    alternate "$runs" /dev/null \
      "myers" "$diff" "$base.0" "$base.1" :: \
      "patience" "$diff" --diff-algorithm=patience "$base.0" "$base.1" :: \
      "histogram" "$diff" --diff-algorithm=histogram "$base.0" "$base.1" >"$out"
    awk -F'\t' -v n="$lines" '{ t[NR] = $2 } END { printf "%-10s %10.3f %10.3f %10.3f\n", n, t[1], t[2], t[3] }' "$out"
  done
done
echo "(doubling the lines should about double each time: no quadratic growth)"
rm -f "$out"
