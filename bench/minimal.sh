#!/usr/bin/env bash
# Shortest scripts: `diff --diff-algorithm=minimal` against
# `git diff --no-index --minimal`, alternated round by round, on a
# 1,000,000-line pair with 30% of its lines edited, on the same shape at
# 100,000 lines where `diff -d` (which searches with every line) is shown
# too, and on the other inputs of bench/: the ordinary million-line pair
# (1% edited), lines crafted to collide and lines of one repeated unit
# (bench/gen_collide.py), 100,000 lines shuffled, and low-entropy lines
# (one of eight short lines each). Each line of output: medians, min and
# max of the commands on one input, and minimal's time against git's.
# Target: minimal at most 1.0x git --minimal's time on every input.
# Usage: bench/minimal.sh [RUNS]   (BUILD=dir or DIFF=path picks the diff)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
runs=${1:-3}
diff=${DIFF:-${BUILD:-build}/bin/diff}
data=bench/data
need_built "$diff"
build_gen

EDIT_PERCENT=30 make_text_pair 1000000 20261220 "$data/minimal-30-1000000.0" "$data/minimal-30-1000000.1"
EDIT_PERCENT=30 make_text_pair 100000 20261220 "$data/minimal-30-100000.0" "$data/minimal-30-100000.1"
make_text_pair 1000000 20261220 "$data/old-1000000" "$data/new-1000000"
for kind in crafted repeated; do
  base=$data/minimal-$kind-200000
  [ -f "$base.1" ] || python3 bench/gen_collide.py "$kind" 200000 20261221 "$base.0" "$base.1" >/dev/null
done
if [ ! -f "$data/minimal-shuffled.1" ]; then
  python3 - "$data/minimal-30-100000.0" "$data/minimal-shuffled.0" "$data/minimal-shuffled.1" <<'PY'
import random, sys
lines = open(sys.argv[1], 'rb').read().splitlines(True)
open(sys.argv[2], 'wb').write(b''.join(lines))
random.Random(5).shuffle(lines)
open(sys.argv[3], 'wb').write(b''.join(lines))
PY
fi
if [ ! -f "$data/minimal-low.1" ]; then
  python3 - "$data/minimal-low.0" "$data/minimal-low.1" <<'PY'
import random, sys
rng = random.Random(3)
units = [b'{\n', b'}\n', b'\n', b'return;\n', b'i++;\n', b'else\n', b'break;\n', b'x = 0;\n']
old = [rng.choice(units) for _ in range(100000)]
new = []
for line in old:
    r = rng.random()
    if r < 0.01: new.append(rng.choice(units))
    elif r < 0.02: new += [line, rng.choice(units)]
    elif r < 0.03: pass
    else: new.append(line)
open(sys.argv[1], 'wb').write(b''.join(old))
open(sys.argv[2], 'wb').write(b''.join(new))
PY
fi

echo "median, min and max of $runs alternated rounds"
row() {  # TITLE FILE0 FILE1 [d]: one input; with d, diff -d too
  local title=$1 a=$2 b=$3
  local extra=()
  [ "${4:-}" = d ] && extra=(:: "diff -d" "$diff" -d "$a" "$b")
  echo
  echo "$title"
  alternate "$runs" /dev/null \
    "diff --diff-algorithm=minimal" "$diff" --diff-algorithm=minimal "$a" "$b" :: \
    "git diff --no-index --minimal" git diff --no-index --minimal --no-color --no-ext-diff "$a" "$b" :: \
    "diff (default search)" "$diff" "$a" "$b" "${extra[@]}" |
    print_alternated "git diff --no-index --minimal"
}
row "1,000,000 lines, 30% edited" "$data/minimal-30-1000000.0" "$data/minimal-30-1000000.1"
row "100,000 lines, 30% edited" "$data/minimal-30-100000.0" "$data/minimal-30-100000.1" d
row "1,000,000 lines, 1% edited (bench/diff.sh)" "$data/old-1000000" "$data/new-1000000"
row "200,000 crafted lines (bench/collide.sh)" "$data/minimal-crafted-200000.0" "$data/minimal-crafted-200000.1"
row "200,000 lines of a repeated unit (bench/collide.sh)" "$data/minimal-repeated-200000.0" "$data/minimal-repeated-200000.1"
row "100,000 lines shuffled" "$data/minimal-shuffled.0" "$data/minimal-shuffled.1"
row "100,000 low-entropy lines, 3% edited" "$data/minimal-low.0" "$data/minimal-low.1"
echo
echo "target: diff --diff-algorithm=minimal at most 1.00x git --minimal on every input"
