#!/usr/bin/env bash
# Builds the .deb and the .tar.gz of this build with CPack, unpacks the
# .deb into a scratch root with dpkg -x and runs every installed program
# from there.
set -uo pipefail
build=$1 prefix=$2 programs=$3
for tool in cpack dpkg-deb; do
  if ! command -v $tool >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  exit 1
}
deb=$(ls "$scratch"/out/linewright_*.deb)
tgz=$(ls "$scratch"/out/linewright-*.tar.gz)
listing=$(tar -tzf "$tgz")
status=0
dpkg-deb --info "$deb" >/dev/null || status=1
mkdir "$scratch/root"
dpkg -x "$deb" "$scratch/root" 2>/dev/null || dpkg-deb -x "$deb" "$scratch/root"
bin=$scratch/root$prefix/bin
share=$scratch/root$prefix/share
for program in $programs; do
  first=$("$bin/$program" --version | head -n 1)
  if [ "$first" != "$program (Linewright) 3.3" ]; then
    echo "$program --version from the package printed: $first"
    status=1
  fi
  for file in "$share/man/man1/$program.1" "$share/bash-completion/completions/$program"; do
    [ -f "$file" ] || { echo "the package lacks $file"; status=1; }
  done
  grep -q "/bin/$program\$" <<<"$listing" || { echo "the tarball lacks bin/$program"; status=1; }
done
for file in "$share/locale/de/LC_MESSAGES/linewright.mo" "$share/doc/linewright/LICENSE"; do
  [ -f "$file" ] || { echo "the package lacks $file"; status=1; }
done

# bash-completion's own loader finds the installed completions once the
# package's share folder is on XDG_DATA_DIRS, as the README tells users;
# diff already has a generic completion from bash-completion, so there the
# README has the file sourced, which must replace it.
if [ -f /usr/share/bash-completion/bash_completion ]; then
  for program in $programs; do
    got=$(XDG_DATA_DIRS="$share" bash -c '
      source /usr/share/bash-completion/bash_completion
      if [ "$1" = diff ]; then
        source "$2/bash-completion/completions/diff"
      else
        __load_completion "$1"
      fi
      complete -p "$1"' - "$program" "$share")
    if [ "$got" != "complete -F _linewright_$program $program" ]; then
      echo "bash did not take the installed completion of $program: $got"
      status=1
    fi
  done
fi

# trimerge and sidemerge from the package run the package's diff, even
# behind another diff on PATH.
if [[ " $programs " == *" trimerge "* && " $programs " == *" sidemerge "* ]]; then
  bash "$(dirname "$0")/own_diff_test.sh" "$bin" || status=1
fi
exit $status
