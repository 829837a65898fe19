#!/usr/bin/env bash
# Installs the build into a scratch prefix for the catalogue tests, and
# makes a German UTF-8 locale there with localedef, so that the tests need
# neither a system-wide install nor a generated system locale.
set -euo pipefail
cmake=$1 build=$2 root=$3
rm -rf "$root"
"$cmake" --install "$build" --prefix "$root" >/dev/null
if [ ! -f "$root/share/locale/de/LC_MESSAGES/linewright.mo" ]; then
  echo "skipped: no German catalogue was built (msgfmt missing when configured)"
  exit 77
fi
mkdir -p "$root/locales"
if ! command -v localedef >/dev/null; then
  echo "skipped: localedef is not installed"
  exit 77
fi
# localedef warns about some definitions yet writes the locale.
localedef -i de_DE -f UTF-8 "$root/locales/de_DE.UTF-8" >/dev/null 2>&1 || true
if [ ! -f "$root/locales/de_DE.UTF-8/LC_CTYPE" ]; then
  echo "skipped: localedef could not make de_DE.UTF-8 (locales package missing?)"
  exit 77
fi
