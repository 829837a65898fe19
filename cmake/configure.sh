#!/bin/sh
# configure.sh BUILD [SETTING...] -- [FIRST-TIME FLAG...]
# Configures BUILD with the FIRST-TIME flags when it has no cache yet, and
# otherwise again with the SETTINGs (-DNAME=VALUE or -DNAME:TYPE=VALUE, the
# ones given on make's command line) whenever one of them differs from the
# value in the cache. Other words among the SETTINGs are passed on too.
set -eu
build=$1
shift
settings=
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  settings="$settings $1"
  shift
done
[ $# -gt 0 ] && shift
cache=$build/CMakeCache.txt
if [ ! -f "$cache" ]; then
  exec cmake -S . -B "$build" "$@"
fi
[ -n "$settings" ] || exit 0
changed=
for setting in $settings; do
  case $setting in
    -D*=*) ;;
    *) continue ;;
  esac
  name=${setting#-D}
  name=${name%%=*}
  value=${setting#*=}
  name=${name%%:*}
  cached=$(sed -n "s/^$name:[A-Z]*=//p" "$cache")
  [ "$cached" = "$value" ] || changed="$changed $name"
done
if [ -n "$changed" ]; then
  echo "reconfiguring $build: changed$changed"
  # shellcheck disable=SC2086
  exec cmake -S . -B "$build" $settings
fi
