#!/usr/bin/env bash
# A manual page renders without a single mandoc warning, and names every
# long option the program's --help prints and its option table holds, so
# that page and program cannot drift apart.
set -uo pipefail
program=$1 page=$2 binary=$3 table=$4

if ! command -v mandoc >/dev/null; then
  echo "skipped: mandoc is not installed"
  exit 77
fi
status=0
lint=$(mandoc -Tlint -W warning "$page" 2>&1)
if [ -n "$lint" ]; then
  echo "mandoc -Tlint reports on $page:"
  echo "$lint"
  status=1
fi

# Long options as --help prints them (placeholders such as --LTYPE-... are
# spelled out by the table), and the table's own list.
help_options=$("$binary" --help | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
table_options=$(sort -u "$table")
# The options as a reader sees them: the rendered page without overstrike.
page_options=$(mandoc -Tascii "$page" | sed 's/.\x08//g' | grep -o -- '--[a-z][a-z0-9-]*' | sort -u)
for option in $help_options $table_options; do
  if ! grep -qx -- "$option" <<<"$page_options"; then
    echo "$page does not describe $option"
    status=1
  fi
done
# A page's options all exist, so that a renamed option is noticed too.
for option in $page_options; do
  if ! grep -qx -- "$option" <<<"$table_options"; then
    echo "$page describes $option, which $program does not have"
    status=1
  fi
done
exit $status
