#!/usr/bin/env bash
# Times diff -rq of two equal generated trees (NAMES names in all, empty
# files in 400-name folders) with no exclusion patterns, and with 100 and
# 1,000 wildcard patterns read by -X (also under --ignore-file-name-case).
# Target: 1,000 patterns within 3x of none. Prints medians and ratios.
#
#   bench/exclude.sh     (BUILD=dir or DIFF=program, NAMES=400000, RUNS=5, KEEP=1 keeps the trees)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"
root=$(dirname "$here")
diff=${DIFF:-$root/${BUILD:-build}/bin/diff}
names=${NAMES:-400000}
runs=${RUNS:-5}
data=$here/data/exclude
[[ -x $diff ]] || { echo "no $diff; build first (BUILD=...)" >&2; exit 2; }
diff=$(realpath "$diff")

if [[ ! -f $data/.made-$names ]]; then
  echo "making two trees of $((names / 2)) names each in $data" >&2
  rm -rf "$data"
  mkdir -p "$data"
  python3 - "$data" "$names" <<'PY'
import os, random, sys
data, names = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
words = ['src', 'lib', 'test', 'main', 'util', 'parse', 'render', 'net', 'io', 'core',
         'Config', 'README', 'Makefile', 'index', 'data', 'model', 'view', 'build']
exts = ['c', 'h', 'cc', 'py', 'txt', 'md', 'json', 'rs', 'go', 'js', 'html', 'css']
per_dir = 400
for side in ('a', 'b'):
    rng.seed(7)
    for i in range(names // 2):
        if i % per_dir == 0:
            folder = os.path.join(data, side, 'd%04d' % (i // per_dir))
            os.makedirs(folder)
        name = '%s_%s%d.%s' % (rng.choice(words), rng.choice(words), i, rng.choice(exts))
        open(os.path.join(folder, name), 'w').close()
# Patterns of the kinds people keep in ignore files, nearly all missing
# every name so that the whole tree is still compared.
rng = random.Random(8)
kinds = ['*.tmp%d', 'tmp%d_*', '*_cache%d*', 'build[0-9]%d*', '?backup%d', '*~%d',
         '*.o%d', 'core.%d*', '[Tt]est_out%d.*', '*.sw[po]%d']
with open(os.path.join(data, 'patterns-1000'), 'w') as f:
    for i in range(1000):
        f.write(rng.choice(kinds) % i + '\n')
with open(os.path.join(data, 'patterns-100'), 'w') as f:
    for i in range(100):
        f.write(rng.choice(kinds) % i + '\n')
PY
  touch "$data/.made-$names"
fi

out=$data/out
cd "$data"
"$diff" -rq a b >/dev/null  # warm the caches
none=$(median_time "$out" "$diff" -rq a b)
printf '%-42s %9s %7s\n' command seconds ratio
printf '%-42s %9.3f %7.2f\n' "diff -rq (no patterns)" "$none" 1
for run in "-X patterns-100" "-X patterns-1000" "--ignore-file-name-case -X patterns-1000"; do
  # shellcheck disable=SC2086
  t=$(median_time "$out" "$diff" -rq $run a b)
  printf '%-42s %9.3f %7.2f\n' "diff -rq $run" "$t" "$(awk -v t="$t" -v n="$none" 'BEGIN { print t / n }')"
done
echo "target: 1000 patterns within 3x of none"
rm -f "$out"

if [[ ${KEEP:-0} != 1 ]]; then
  rm -rf "$data"
fi
