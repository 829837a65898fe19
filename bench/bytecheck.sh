#!/usr/bin/env bash
# Times bytecheck against a read-and-memcmp floor on pairs of large files:
# an equal pair, the pair with one byte changed near the end, and a pair
# with 1% of the bytes changed. Prints the median of several runs and the
# ratio to the floor measured in the same run.
#
#   bench/bytecheck.sh            (BUILD=dir, SIZE_MB=512, RUNS=5, KEEP=1 to keep the data)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD:-$root/build}
bytecheck=$build/bin/bytecheck
size_mb=${SIZE_MB:-512}
runs=${RUNS:-5}
data=$here/data
mkdir -p "$data"

[[ -x $bytecheck ]] || { echo "no $bytecheck; build first (BUILD=...)" >&2; exit 2; }
g++ -O2 -o "$data/memcmp_floor" "$here/memcmp_floor.cc"
floor=$data/memcmp_floor

size=$((size_mb * 1024 * 1024))
equal_a=$data/equal_a equal_b=$data/equal_b near_end=$data/near_end percent=$data/one_percent

# The inputs are made once and reused while their size fits.
have() { [[ -f $1 ]] && [[ $(stat -c %s "$1") -eq $size ]]; }
if ! have "$equal_a"; then
  echo "making $size_mb MiB inputs in $data" >&2
  head -c "$size" /dev/urandom > "$equal_a"
fi
have "$equal_b" || cp "$equal_a" "$equal_b"
if ! have "$near_end" || ! have "$percent"; then
  python3 - "$equal_a" "$near_end" "$percent" <<'PY'
import random, sys
src, near_end, percent = sys.argv[1:]
data = bytearray(open(src, 'rb').read())
n = len(data)
data[n - 100] ^= 0xff
open(near_end, 'wb').write(data)
data[n - 100] ^= 0xff
rng = random.Random(1)
# About 1% of the bytes; a position drawn twice is changed once.
for i in set(rng.randrange(n) for _ in range(n // 100)):
    data[i] ^= 0xff
open(percent, 'wb').write(data)
PY
fi

listing=$data/listing.out
# Median wall time in seconds of RUNS runs of the command; its status is
# expected to be 0 or 1.
median() {
  local times=() t0 t1 status
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s.%N)
    set +e
    "$@" > "$listing"
    status=$?
    set -e
    t1=$(date +%s.%N)
    ((status <= 1)) || { echo "failed ($status): $*" >&2; exit 2; }
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'
}

# Warm the page cache so every run reads from memory.
cat "$equal_a" "$equal_b" "$near_end" "$percent" > /dev/null

printf '%-24s %-16s %9s %9s %7s\n' pair command seconds floor ratio
for pair in "equal:$equal_a:$equal_b" "near-end:$equal_a:$near_end" "1%:$equal_a:$percent"; do
  IFS=: read -r name a b <<< "$pair"
  f=$(median "$floor" "$a" "$b")
  printf '%-24s %-16s %9s %9s %7s\n' "$name" floor "$f" "$f" 1.00
  for mode in "" "-s" "-l"; do
    t=$(median "$bytecheck" $mode "$a" "$b")
    ratio=$(awk -v t="$t" -v f="$f" 'BEGIN { print t / f }')
    printf '%-24s %-16s %9s %9s %7.2f\n' "$name" "bytecheck${mode:+ $mode}" "$t" "$f" "$ratio"
  done
done
rm -f "$listing"

if [[ ${KEEP:-0} != 1 ]]; then
  rm -f "$equal_a" "$equal_b" "$near_end" "$percent"
fi
