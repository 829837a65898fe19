#!/usr/bin/env bash
# The Debian packages the build and the tests need, each with the test that
# shows it is present. With no argument (or "check") lists the missing ones;
# with "install" installs them: by apt-get when run as root, otherwise it
# prints the one command to run and fails. Without apt-get on the machine
# it only names what is missing, and the tests that need it skip.
#
# A new need is one more line below: the package, then a shell test.
set -uo pipefail

needs() {
  cat <<'NEEDS'
cmake               command -v cmake
g++                 command -v g++
make                command -v make
patch               command -v patch
ed                  command -v ed
unifdef             command -v unifdef
coreutils           test -x /bin/pr
git                 command -v git
tmux                command -v tmux
libgtest-dev        test -f /usr/include/gtest/gtest.h
clang               command -v clang++
libclang-rt-14-dev  compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
mandoc              command -v mandoc
gettext             command -v msgfmt
locales             test -f /usr/share/i18n/locales/de_DE
bash-completion     test -f /usr/share/bash-completion/bash_completion
dpkg                command -v dpkg-deb
dpkg-dev            command -v dpkg-shlibdeps
lintian             command -v lintian
zsh                 command -v zsh
fish                command -v fish
strace              command -v strace
jq                  command -v jq
python3             command -v python3
NEEDS
}

missing=()
while read -r package test; do
  [ -n "$package" ] || continue
  eval "$test" >/dev/null 2>&1 || missing+=("$package")
done < <(needs)

mode=${1:-check}
if [ "$mode" = check ]; then
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
  exit 0
fi
if [ "$mode" != install ]; then
  echo "usage: $0 [check|install]" >&2
  exit 2
fi
[ ${#missing[@]} -eq 0 ] && exit 0
if ! command -v apt-get >/dev/null; then
  echo "$0: missing, and no apt-get to install them: ${missing[*]}" >&2
  echo "$0: the tests that need them will be skipped" >&2
  exit 0
fi
if [ "$(id -u)" != 0 ]; then
  echo "$0: the build or the tests need packages this machine lacks; run" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null && apt-get install -y -qq "${missing[@]}" >/dev/null
