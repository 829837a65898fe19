#!/usr/bin/env bash
# Builds the .deb and the .tar.gz of this build with CPack for the
# package's prefix, /opt/linewright, whatever prefix the build has; lints
# the .deb; unpacks it into a scratch root with dpkg -x and the tarball
# into another folder, and runs every program from both. With LOCALES (a
# LOCPATH holding de_DE.UTF-8) the programs must also speak German there.
set -uo pipefail
build=$1 programs=$2 locales=${3-}
prefix=/opt/linewright
for tool in cpack dpkg-deb; do
  if ! command -v $tool >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" \
  -D CPACK_PACKAGING_INSTALL_PREFIX=$prefix >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log"
  exit 1
}
deb=$(ls "$scratch"/out/linewright_*.deb)
tgz=$(ls "$scratch"/out/linewright-*.tar.gz)
listing=$(tar -tzf "$tgz")
status=0
dpkg-deb --info "$deb" >/dev/null || status=1

# Only the /opt location may be reported: Debian's own packages never go
# there, but a package beside the system's programs must.
lintian_missing=
if command -v lintian >/dev/null; then
  report=$(lintian "$deb" 2>&1 | grep -v -e ': dir-or-file-in-opt ' -e 'running with root privileges')
  if [ -n "$report" ]; then
    echo "lintian reports:"
    echo "$report"
    status=1
  fi
else
  lintian_missing=1
fi
for field in 'Depends: .*libc6' 'Depends: .*libgcc-s1' 'Depends: .*libstdc++6'; do
  dpkg-deb -f "$deb" | grep -q "^$field" || { echo "the .deb lacks $field"; status=1; }
done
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
  for file in "$share/man/man1/$program.1" "$share/bash-completion/completions/$program" \
    "$share/zsh/site-functions/_$program" "$share/fish/vendor_completions.d/$program.fish"; do
    [ -f "$file" ] || { echo "the package lacks $file"; status=1; }
  done
  grep -q "/bin/$program\$" <<<"$listing" || { echo "the tarball lacks bin/$program"; status=1; }
done
for file in "$bin/linewright-git-diff" \
  "$share/locale/de/LC_MESSAGES/linewright.mo" "$share/doc/linewright/LICENSE" \
  "$scratch/root/usr/share/doc/linewright/copyright" \
  "$scratch/root/usr/share/doc/linewright/changelog.gz"; do
  [ -f "$file" ] || { echo "the package lacks $file"; status=1; }
done

# The tarball is one folder holding bin/ and share/, which works wherever
# it is unpacked.
top=$(sed 's|/.*||' <<<"$listing" | sort -u)
if [ "$(wc -l <<<"$top")" != 1 ] || ! grep -qx "$top/bin/diff" <<<"$listing" ||
  ! grep -qx "$top/share/man/man1/diff.1" <<<"$listing"; then
  echo "the tarball is not one folder holding bin/ and share/:"
  head -n 5 <<<"$listing"
  status=1
fi
mkdir "$scratch/unpacked"
tar -xzf "$tgz" -C "$scratch/unpacked"
tree=$scratch/unpacked/somewhere-else
mv "$scratch/unpacked/$top" "$tree"

# Both trees speak German where the locale says so, though neither is at
# the prefix the programs were built for.
if [ -n "$locales" ] && [ -d "$locales/de_DE.UTF-8" ]; then
  printf 'one\n' >"$scratch/a"
  printf 'two\n' >"$scratch/b"
  for from in "$bin" "$tree/bin"; do
    got=$(cd "$scratch" && LC_ALL=de_DE.UTF-8 LANGUAGE= LOCPATH="$locales" "$from/diff" -q a b)
    if [ "$got" != "Dateien a und b sind verschieden" ]; then
      echo "$from/diff -q under de_DE.UTF-8 printed: $got"
      status=1
    fi
  done
fi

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

# zsh takes the installed completion once the package's folder is first on
# its fpath, as the README tells users, before its own of the same name.
if command -v zsh >/dev/null; then
  for program in $programs; do
    got=$(zsh -fc 'fpath=($1 $fpath); autoload -Uz compinit; compinit -u -D
      autoload +X $_comps[$2]; zmodload zsh/parameter; print -r -- $functions_source[$_comps[$2]]' \
      - "$share/zsh/site-functions" "$program")
    if [ "$got" != "$share/zsh/site-functions/_$program" ]; then
      echo "zsh did not take the installed completion of $program: $got"
      status=1
    fi
  done
fi
# fish finds the installed completions through XDG_DATA_DIRS, before its
# own (for the programs on PATH): the long options it then knows for a
# program are the file's.
if command -v fish >/dev/null; then
  mkdir -p "$scratch/home"
  for program in $programs; do
    got=$(HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
      PATH="$bin:$PATH" XDG_DATA_DIRS="$share:/usr/share" fish -c 'complete -C "$argv[1] -" >/dev/null
        complete -c $argv[1]' "$program" | grep -o -- '-l [a-z0-9-]*' | sort -u)
    want=$(grep -o -- '-l [a-z0-9-]*' "$share/fish/vendor_completions.d/$program.fish" | sort -u)
    if [ -z "$want" ] || [ "$got" != "$want" ]; then
      echo "fish did not take the installed completion of $program"
      status=1
    fi
  done
fi

# trimerge and sidemerge from the package run the package's diff, even
# behind another diff on PATH.
if [[ " $programs " == *" trimerge "* && " $programs " == *" sidemerge "* ]]; then
  bash "$(dirname "$0")/own_diff_test.sh" "$bin" "$tree/bin" || status=1
fi
if [ $status = 0 ] && [ -n "$lintian_missing" ]; then
  echo "skipped: lintian is not installed (the rest passed)"
  exit 77
fi
exit $status
