#!/usr/bin/env bash
# Every message of the documented programs and the shared library has a
# German text: extract them afresh and check po/de.po against them.
set -uo pipefail
source_dir=$1 programs=$2
shift 2
for tool in xgettext msgcmp msgfmt; do
  if ! command -v $tool >/dev/null; then
    echo "skipped: $tool is not installed (gettext package)"
    exit 77
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$source_dir"
sources=$(ls lib/*.cc lib/*.h)
for program in $programs; do sources+=" $(find src/$program -name "*.cc" -o -name "*.h" | sort)"; done
xgettext "$@" -o "$scratch/current.pot" $sources || exit 1
msgfmt --check -o /dev/null po/de.po || exit 1
if ! msgcmp po/de.po "$scratch/current.pot"; then
  echo "po/de.po lacks the messages above: run 'make update-po' and translate them"
  exit 1
fi
