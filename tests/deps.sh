#!/usr/bin/env bash
# tests/deps.sh [check|install] [build]
# The Debian packages the build and the tests need, each with the test that
# shows it is present. "check" (the default) lists the missing ones;
# "install" installs them: by apt-get when run as root, otherwise it prints
# the one command to run and fails. Without apt-get on the machine it only
# names what is missing, and the tests that need it skip. With "build",
# only what building the programs needs.
#
# A new need is one more line below: the package, "build" or "test", then
# a shell test.
set -uo pipefail

needs() {
  cat <<'NEEDS'
cmake               build command -v cmake
g++                 build command -v g++
make                build command -v make
patch               test  command -v patch
ed                  test  command -v ed
unifdef             test  command -v unifdef
coreutils           test  test -x /bin/pr
git                 test  command -v git
tmux                test  command -v tmux
libgtest-dev        test  test -f /usr/include/gtest/gtest.h
clang               test  command -v clang++
libclang-rt-14-dev  test  compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a'
mandoc              test  command -v mandoc
gettext             test  command -v msgfmt
locales             test  test -f /usr/share/i18n/locales/de_DE
bash-completion     test  test -f /usr/share/bash-completion/bash_completion
dpkg                test  command -v dpkg-deb
dpkg-dev            test  command -v dpkg-shlibdeps
lintian             test  command -v lintian
zsh                 test  command -v zsh
fish                test  command -v fish
strace              test  command -v strace
util-linux          test  command -v taskset
jq                  test  command -v jq
python3             test  command -v python3
NEEDS
}

mode=${1:-check} scope=${2:-all}
missing=()
while read -r package kind test; do
  [ -n "$package" ] || continue
  [ "$scope" = build ] && [ "$kind" != build ] && continue
  eval "$test" >/dev/null 2>&1 || missing+=("$package")
done < <(needs)

if [ "$mode" = check ]; then
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
  exit 0
fi
if [ "$mode" != install ]; then
  echo "usage: $0 [check|install] [build]" >&2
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
