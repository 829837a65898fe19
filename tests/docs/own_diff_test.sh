#!/usr/bin/env bash
# trimerge and sidemerge in each BIN folder given run the diff beside them,
# even when another diff, one that refuses every run, comes first on PATH;
# --diff-program=diff still means the one on PATH, and the message names it
# as the option did. With --install CMAKE BUILD first, BUILD is also
# installed into a scratch prefix whose bin folder is checked as well.
set -uo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bins=()
if [ "${1-}" = --install ]; then
  "$2" --install "$3" --prefix "$scratch/prefix" >/dev/null || exit 1
  bins+=("$scratch/prefix/bin")
  shift 3
fi
bins=("$@" "${bins[@]}")
mkdir "$scratch/refusing"
printf '#!/bin/sh\necho "refusing diff ran" >&2\nexit 2\n' >"$scratch/refusing/diff"
chmod +x "$scratch/refusing/diff"
printf 'a\nmine\nc\n' >"$scratch/mine"
printf 'a\nb\nc\n' >"$scratch/old"
printf 'a\nyours\nc\n' >"$scratch/yours"
export PATH="$scratch/refusing:$PATH"
cd "$scratch"

status=0
# check WHAT EXPECTED_STATUS EXPECTED_OUTPUT COMMAND...: the command's
# standard output and standard error together, and its status.
check() {
  local what=$1 want_status=$2 want=$3 got code
  shift 3
  got=$("$@" 2>&1 </dev/null)
  code=$?
  if [ "$code" != "$want_status" ] || [ "$got" != "$want" ]; then
    printf '%s: %s\n  expected status %s and:\n%s\n  got status %s and:\n%s\n' \
      "$what" "$*" "$want_status" "$want" "$code" "$got"
    status=1
  fi
}

merged=$'a\n<<<<<<< mine\nmine\n||||||| old\nb\n=======\nyours\n>>>>>>> yours\nc'
side=$'a\t\t\t\t\t\t\t\ta\nb\t\t\t\t\t\t\t      |\tyours\nc\t\t\t\t\t\t\t\tc'
for bin in "${bins[@]}"; do
  check "$bin: trimerge -m" 1 "$merged" "$bin/trimerge" -m mine old yours
  check "$bin: sidemerge without -o" 1 "$side" "$bin/sidemerge" old yours
  rm -f merged
  got=$(printf 'r\n' | "$bin/sidemerge" -o merged old yours 2>&1)
  code=$?
  if [ "$code" != 1 ] || [ "$(cat merged 2>/dev/null)" != $'a\nyours\nc' ]; then
    printf '%s: sidemerge -o gave status %s, said:\n%s\n' "$bin" "$code" "$got"
    status=1
  fi
  # Through a symbolic link the program still finds its own folder.
  ln -sf "$bin/trimerge" linked-trimerge
  check "$bin: trimerge through a link" 1 "$merged" ./linked-trimerge -m mine old yours
  check "$bin: trimerge --diff-program=diff" 2 \
    "refusing diff ran
$bin/trimerge: subsidiary program 'diff' failed (exit status 2)" \
    "$bin/trimerge" --diff-program=diff -m mine old yours
  check "$bin: sidemerge --diff-program=diff" 2 \
    "refusing diff ran
$bin/sidemerge: subsidiary program 'diff' failed (exit status 2)" \
    "$bin/sidemerge" --diff-program=diff -o merged old yours
done
exit $status
