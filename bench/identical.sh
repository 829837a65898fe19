#!/usr/bin/env bash
# Two identical files of about 440 MB (9,000,000 generated lines, the second
# a copy of the first) compared by this diff in the normal style, under -q
# and under -u, against `git diff --no-index`, a read-and-memcmp floor on
# one thread (bench/memcmp_floor.cc) and the same on as many threads as diff
# takes (bench/threaded_floor.cc), alternated round by round. Prints
# medians, min and max and the peak memory of each, with ratios against git
# and against the threaded floor.
# Targets: at most 0.3x git's time and at most 50 MB peak memory.
# Usage: bench/identical.sh [RUNS]   (BUILD=dir or DIFF=path picks the diff)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
runs=${1:-11}
diff=${DIFF:-${BUILD:-build}/bin/diff}
data=bench/data
need_built "$diff"
build_gen
a=$data/identical.0
b=$data/identical.1
if [ ! -f "$b" ] || [ "$gen" -nt "$b" ]; then
  "$gen" 9000000 20261220 "$a" "$data/identical.unused"
  rm -f "$data/identical.unused"
  cp "$a" "$b"
fi
floor=$data/memcmp_floor
if [ ! -x "$floor" ] || [ bench/memcmp_floor.cc -nt "$floor" ]; then
  g++ -O2 -o "$floor" bench/memcmp_floor.cc
fi
threaded=$data/threaded_floor
if [ ! -x "$threaded" ] || [ bench/threaded_floor.cc -nt "$threaded" ]; then
  g++ -O2 -pthread -o "$threaded" bench/threaded_floor.cc
fi
# diff compares on at most 8 threads, fewer when the CPUs it may use are fewer.
threads=$(nproc)
((threads > 8)) && threads=8
cat "$a" "$b" >/dev/null  # warm the page cache
echo "two identical files of $(($(stat -c %s "$a") / 1000000)) MB; $runs alternated rounds; load: $(cut -d' ' -f1-3 /proc/loadavg)"
figures=$(alternate "$runs" /dev/null \
  "read + memcmp (floor)" "$floor" "$a" "$b" :: \
  "read + memcmp, $threads threads (floor)" "$threaded" "$threads" "$a" "$b" :: \
  "diff" "$diff" "$a" "$b" :: \
  "diff -q" "$diff" -q "$a" "$b" :: \
  "diff -u" "$diff" -u "$a" "$b" :: \
  "git diff --no-index" git diff --no-index --no-color --no-ext-diff "$a" "$b")
print_alternated "git diff --no-index" <<<"$figures"
print_alternated "read + memcmp, $threads threads (floor)" <<<"$figures" | tail -n +2
echo "targets: diff at most 0.30x git's time, at most 50 MiB peak"
