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

# Output goes to a file: on the null device bytecheck would stop at the
# first difference and print nothing.
listing=$data/listing.out

# Seconds taken by one run of the command; its status must be 0 or 1.
time_once() {
  local t0 t1 status
  t0=$(date +%s.%N)
  set +e
  "$@" > "$listing"
  status=$?
  set -e
  t1=$(date +%s.%N)
  ((status <= 1)) || { echo "failed ($status): $*" >&2; exit 2; }
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

median() { sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'; }

# Warm the page cache so every run reads from memory.
cat "$equal_a" "$equal_b" "$near_end" "$percent" > /dev/null

modes=("" "-s" "-l")
printf '%-10s %-14s %9s %7s\n' pair command seconds ratio
for pair in "equal:$equal_a:$equal_b" "near-end:$equal_a:$near_end" "1%:$equal_a:$percent"; do
  IFS=: read -r name a b <<< "$pair"
  # Rounds interleave the floor and the three modes, so that drift in the
  # machine's speed touches all of them alike.
  floor_times=() mode_times=("" "" "")
  for ((round = 0; round < runs; round++)); do
    floor_times+=("$(time_once "$floor" "$a" "$b")")
    for m in 0 1 2; do
      mode_times[m]+="$(time_once "$bytecheck" ${modes[m]} "$a" "$b") "
    done
  done
  f=$(printf '%s\n' "${floor_times[@]}" | median)
  printf '%-10s %-14s %9s %7s\n' "$name" floor "$f" 1.00
  for m in 0 1 2; do
    t=$(printf '%s\n' ${mode_times[m]} | median)
    ratio=$(awk -v t="$t" -v f="$f" 'BEGIN { printf "%.2f", t / f }')
    printf '%-10s %-14s %9s %7s\n' "$name" "bytecheck${modes[m]:+ ${modes[m]}}" "$t" "$ratio"
  done
done
echo "targets on the equal pair: bytecheck, bytecheck -s and bytecheck -l within 1.05x of the floor"

# The listing itself: bytecheck -l against a floor that formats each line
# by hand into one large buffer (bench/listing_floor.cc), on a pair whose
# every byte differs (16 MiB: 16.7 million lines) and on the 1% pair. The
# two listings must be the same bytes.
g++ -O2 -o "$data/listing_floor" "$here/listing_floor.cc"
listing_floor=$data/listing_floor
all_a=$data/all_differ_a all_b=$data/all_differ_b
if [[ ! -f $all_a ]] || [[ ! -f $all_b ]]; then
  head -c $((16 * 1024 * 1024)) "$equal_a" > "$all_a"
  python3 - "$all_a" "$all_b" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(bytes(b ^ 0xff for b in data))
PY
fi
printf '%-10s %-14s %9s %9s %9s %7s\n' pair command seconds min max ratio
for pair in "all-differ:$all_a:$all_b" "1%:$equal_a:$percent"; do
  IFS=: read -r name a b <<< "$pair"
  width=${#size}
  [[ $name == all-differ ]] && width=$(stat -c %s "$a" | tr -d '\n' | wc -c)
  "$bytecheck" -l "$a" "$b" > "$listing" || true
  "$listing_floor" "$width" "$a" "$b" > "$listing.floor" || true
  cmp_ok=$(python3 -c "import sys; print(open(sys.argv[1],'rb').read() == open(sys.argv[2],'rb').read())" "$listing" "$listing.floor")
  [[ $cmp_ok == True ]] || { echo "the floor's listing of $name is not bytecheck's" >&2; exit 2; }
  floor_times=() check_times=()
  for ((round = 0; round < runs; round++)); do
    floor_times+=("$(time_once "$listing_floor" "$width" "$a" "$b")")
    check_times+=("$(time_once "$bytecheck" -l "$a" "$b")")
  done
  for which in floor check; do
    if [[ $which == floor ]]; then times=("${floor_times[@]}") label="hand floor"; else times=("${check_times[@]}") label="bytecheck -l"; fi
    t=$(printf '%s\n' "${times[@]}" | median)
    lo=$(printf '%s\n' "${times[@]}" | sort -n | head -1)
    hi=$(printf '%s\n' "${times[@]}" | sort -n | tail -1)
    [[ $which == floor ]] && f=$t
    printf '%-10s %-14s %9s %9.3f %9.3f %7s\n' "$name" "$label" "$t" "$lo" "$hi" \
      "$(awk -v t="$t" -v f="$f" 'BEGIN { printf "%.2f", t / f }')"
  done
done
echo "target: bytecheck -l within 1.3x of the hand-formatted floor"
rm -f "$listing" "$listing.floor"

if [[ ${KEEP:-0} != 1 ]]; then
  rm -f "$equal_a" "$equal_b" "$near_end" "$percent" "$all_a" "$all_b"
fi
