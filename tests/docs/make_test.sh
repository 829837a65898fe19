#!/usr/bin/env bash
# The Makefile configures its build folder again whenever PREFIX or a
# CMAKE_FLAGS setting given on make's command line differs from the cache,
# and leaves it alone otherwise.
set -uo pipefail
source_dir=$1
if ! command -v make >/dev/null; then
  echo "skipped: make is not installed"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
build=$scratch/build
status=0

cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

# step WHAT NAME WANT [make arguments...]: runs `make configure` and checks
# the cached NAME.
step() {
  local what=$1 name=$2 want=$3 got
  shift 3
  if ! make -s -C "$source_dir" configure BUILD="$build" "$@" >"$scratch/log" 2>&1; then
    echo "$what: make configure failed:"
    cat "$scratch/log"
    status=1
    return
  fi
  got=$(cached "$name")
  if [ "$got" != "$want" ]; then
    echo "$what: $name is '$got', expected '$want'"
    status=1
  fi
}

step "first configure" CMAKE_INSTALL_PREFIX /opt/first PREFIX=/opt/first
step "a new PREFIX" CMAKE_INSTALL_PREFIX /opt/second PREFIX=/opt/second
step "no PREFIX keeps the cached one" CMAKE_INSTALL_PREFIX /opt/second
touch "$build/CMakeCache.txt" -d '2000-01-01'
step "the same PREFIX" CMAKE_INSTALL_PREFIX /opt/second PREFIX=/opt/second
if [ "$(stat -c %Y "$build/CMakeCache.txt")" != "$(date -d 2000-01-01 +%s)" ]; then
  echo "the same PREFIX configured the build again"
  status=1
fi
step "a new CMAKE_FLAGS setting" LW_BUG_ADDRESS someone@example.invalid \
  CMAKE_FLAGS=-DLW_BUG_ADDRESS=someone@example.invalid
step "a typed setting" LW_HOME_PAGE https://example.invalid/ \
  "CMAKE_FLAGS=-DLW_HOME_PAGE:STRING=https://example.invalid/"
step "the prefix survives other settings" CMAKE_INSTALL_PREFIX /opt/second
exit $status
