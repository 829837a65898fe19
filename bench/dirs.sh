#!/usr/bin/env bash
# Times diff -r, -ru and -rq on two generated trees of 20,000 files in
# nested folders (1% of the files changed, a few added and removed) against
# floors measured in the same run (reading every file of both trees once;
# one thread walking both trees and comparing every pair of files with
# read and memcmp, bench/tree_floor.cc) and against git's --no-index walk,
# all alternated round by round. Prints medians, min and max and the ratio
# to the one-thread floor and to git; then diff and the floor again held to
# one core (taskset -c 0), where diff walks on one thread. FILES=45000 gives
# the tree of the -r targets.
#
#   bench/dirs.sh            (BUILD=dir, FILES=20000, RUNS=5, KEEP=1 to keep the trees)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${BUILD:-$root/build}
diff=$build/bin/diff
files=${FILES:-20000}
runs=${RUNS:-5}
data=$here/data/dirs
[[ -x $diff ]] || { echo "no $diff; build first (BUILD=...)" >&2; exit 2; }
diff=$(realpath "$diff")

old=$data/old new=$data/new
if [[ ! -f $data/.made-$files ]]; then
  echo "making two trees of $files files in $data" >&2
  rm -rf "$data"
  mkdir -p "$data"
  python3 - "$old" "$new" "$files" <<'PY'
import os, random, sys
old, new, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
rng = random.Random(1)
def text():
    return ''.join('line %d of some source text %d\n' % (i, rng.randrange(1000))
                   for i in range(rng.randrange(10, 80)))
def put(root, rel, content):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w') as f:
        f.write(content)
# Three levels of folders, about 25 files in each leaf.
for i in range(count):
    rel = 'd%02d/s%02d/t%d/file%d.txt' % (i % 20, (i // 20) % 20, (i // 400) % 2, i)
    content = text()
    put(old, rel, content)
    r = rng.random()
    if r < 0.01:
        lines = content.splitlines(True)
        lines[rng.randrange(len(lines))] = 'a changed line\n'
        put(new, rel, ''.join(lines))
    elif r < 0.0125:
        pass  # removed from the second tree
    else:
        put(new, rel, content)
for i in range(count // 400):
    put(new, 'd%02d/added/new%d.txt' % (i % 20, i), text())
PY
  touch "$data/.made-$files"
fi

out=$data/out
read_all() { find "$old" "$new" -type f -print0 | xargs -0 cat > /dev/null; }
g++ -O2 -o "$data/tree_floor" "$here/tree_floor.cc"

cd "$data"
# Warm the page cache so every run reads from memory.
read_all
cores=$(nproc)
echo "two trees of $files files; median, min and max of $runs alternated rounds; $cores cores; $(uptime | sed 's/.*load/load/')"
source "$here/common.sh"
results=$(alternate "$runs" "$out" \
  "read every file (cat)" bash -c 'find old new -type f -print0 | xargs -0 cat >/dev/null' :: \
  "read + memcmp, one thread (floor)" "$data/tree_floor" old new :: \
  "diff -rq" "$diff" -rq old new :: \
  "git diff --no-index --name-only" git diff --no-index --name-only old new :: \
  "diff -ru" "$diff" -ru old new :: \
  "diff -r" "$diff" -r old new :: \
  "git diff --no-index" git diff --no-index --no-color --no-ext-diff old new)
print_alternated "read + memcmp, one thread (floor)" <<<"$results"
echo
echo "against git (diff -rq to --name-only, diff -ru and -r to the patch):"
awk -F'\t' '
  { med[$1] = $2 }
  END {
    printf "diff -rq %.2fx, diff -ru %.2fx, diff -r %.2fx git'"'"'s time\n",
           med["diff -rq"] / med["git diff --no-index --name-only"],
           med["diff -ru"] / med["git diff --no-index"], med["diff -r"] / med["git diff --no-index"]
  }' <<<"$results"
echo "diff -rq listed $("$diff" -rq old new | wc -l) entries"

# The same walk held to one core: diff then takes one thread, and every
# call it makes beyond the floor's shows.
if command -v taskset >/dev/null; then
  echo
  echo "on one core (taskset -c 0):"
  alternate "$runs" "$out" \
    "floor, one core" taskset -c 0 "$data/tree_floor" old new :: \
    "diff -rq, one core" taskset -c 0 "$diff" -rq old new :: \
    "diff -ru, one core" taskset -c 0 "$diff" -ru old new :: \
    "diff -r, one core" taskset -c 0 "$diff" -r old new |
    print_alternated "floor, one core"
fi
echo "targets: diff -rq and -ru at most 0.2x git's time on 15 cores, at most 1.0x the floor on one"
rm -f "$out"

if [[ ${KEEP:-0} != 1 ]]; then
  rm -rf "$data"
fi
