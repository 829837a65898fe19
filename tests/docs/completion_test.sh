#!/usr/bin/env bash
# completion_test.sh SHELL PROGRAM SCRIPT: loads a generated completion of
# PROGRAM into SHELL (bash with the bash-completion package, zsh with its
# completion system on a pseudo-terminal, or fish) and checks what a few
# command lines complete to. The three files come from one option table,
# so one table of expectations serves all three shells.
set -uo pipefail
shell=$1 program=$2 script=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
bash_completion=/usr/share/bash-completion/bash_completion
case $shell in
  bash)
    if [ ! -f "$bash_completion" ]; then
      echo "skipped: the bash-completion package is not installed"
      exit 77
    fi
    ;;
  zsh | fish)
    if ! command -v "$shell" >/dev/null; then
      echo "skipped: $shell is not installed"
      exit 77
    fi
    ;;
esac
if [ "$shell" = zsh ] && ! zsh -fc 'zmodload zsh/zpty' 2>/dev/null; then
  echo "skipped: zsh lacks its zpty module"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/subdir"
touch "$scratch/file.txt" "$scratch/other.txt"
mkdir "$scratch/bin"
printf '#!/bin/sh\n' >"$scratch/bin/lwfakediff"
chmod +x "$scratch/bin/lwfakediff"
export PATH="$scratch/bin:$PATH"
cd "$scratch"

# complete LINE: the completions bash offers for LINE (completing its last
# word), one per line, sorted.
cat >"$scratch/driver.sh" <<'DRIVER'
# compopt works only while bash itself runs a completion.
compopt() { :; }
source "$1"
source "$2"
line=$3
read -ra COMP_WORDS <<<"$line"
[[ $line == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMP_LINE=$line
COMP_POINT=${#line}
COMPREPLY=()
spec=$(complete -p "${COMP_WORDS[0]}")
function=${spec#*-F }
function=${function%% *}
"$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}" | sort
DRIVER

# The candidates SHELL offers for LINE, one per line, sorted. zsh and fish
# show neither the '=' that bash appends to an option needing an argument
# nor the slash after a folder, and fish repeats the option in front of a
# joined argument: left out, so that all three compare alike.
candidates() {
  local line=$1
  case $shell in
    bash) bash "$scratch/driver.sh" "$bash_completion" "$script" "$line" 2>&1 ;;
    zsh)
      timeout 90 zsh -f "$here/zsh_complete.zsh" "$(dirname "$script")" "$line" </dev/null |
        grep -v '^$' | sort -u
      ;;
    fish)
      fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$script" "$line" 2>&1 |
        cut -f1 | sed 's/^--[a-z0-9-]*=//; s|/$||' | sort -u
      ;;
  esac
}

status=0
expect() {
  local line=$1 expected=$2 got
  got=$(candidates "$line")
  [ "$shell" = bash ] || expected=$(sed 's/=$//' <<<"$expected")
  if [ "$got" != "$expected" ]; then
    printf 'completing "%s":\n  expected: %s\n  got:      %s\n' "$line" \
      "$(echo $expected)" "$(echo $got)"
    status=1
  fi
}

# Files and directories for operands, whatever the program.
expect "$program fi" "file.txt"
expect "$program -- --" ""
expect "$program --version --help sub" "subdir"
case $program in
  diff)
    expect "$program --unif" "--unified"
    expect "$program --ignore-b" "--ignore-blank-lines"
    expect "$program --exclude-f" "--exclude-from="
    expect "$program --from-file=o" "other.txt"
    expect "$program --from-file o" "other.txt"
    expect "$program -X o" "other.txt"
    expect "$program --width " ""
    expect "$program --side-by" "--side-by-side"
    expect "$program -- --unif" ""
    ;;
  bytecheck)
    expect "$program --print-" "--print-bytes
--print-chars"
    expect "$program --bytes " ""
    expect "$program --s" "--silent"
    ;;
  trimerge)
    expect "$program --diff-program=lwfaked" "lwfakediff"
    expect "$program --diff-program lwfaked" "lwfakediff"
    expect "$program --label " ""
    expect "$program -L " ""
    expect "$program --show-" "--show-all
--show-overlap"
    ;;
  sidemerge)
    expect "$program --out" "--output="
    expect "$program -o o" "other.txt"
    expect "$program --output=o" "other.txt"
    expect "$program -w " ""
    expect "$program --ignore-all" "--ignore-all-space"
    ;;
esac
exit $status
