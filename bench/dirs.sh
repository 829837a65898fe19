#!/usr/bin/env bash
# Times diff -r and diff -rq on two generated trees of 20,000 files in
# nested folders (1% of the files changed, a few added and removed) against
# a floor measured in the same run: reading every file of both trees once.
# Prints the median of several runs and the ratio to the floor.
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
# Median wall time in seconds of RUNS runs of the command; its status is
# expected to be 0 or 1.
median() {
  local times=() t0 t1 status
  for ((i = 0; i < runs; i++)); do
    t0=$(date +%s.%N)
    set +e
    "$@" > "$out"
    status=$?
    set -e
    t1=$(date +%s.%N)
    ((status <= 1)) || { echo "failed ($status): $*" >&2; exit 2; }
    times+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { printf "%.3f", t[int((NR + 1) / 2)] }'
}

read_all() { find "$old" "$new" -type f -print0 | xargs -0 cat > /dev/null; }

cd "$data"
# Warm the page cache so every run reads from memory.
read_all
f=$(median read_all)
printf '%-22s %9s %9s %7s\n' command seconds floor ratio
printf '%-22s %9s %9s %7s\n' "read every file" "$f" "$f" 1.00
for mode in -r -rq; do
  t=$(median "$diff" $mode old new)
  ratio=$(awk -v t="$t" -v f="$f" 'BEGIN { print t / f }')
  printf '%-22s %9s %9s %7.2f\n' "diff $mode" "$t" "$f" "$ratio"
done
echo "diff -rq listed $(wc -l < "$out") entries"
rm -f "$out"

if [[ ${KEEP:-0} != 1 ]]; then
  rm -rf "$data"
fi
