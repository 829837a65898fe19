#!/usr/bin/env bash
# git_recipes_test.sh README BIN: the README's git difftool recipes, run as
# written (into a scratch HOME), and linewright-git-diff as git's external
# diff, in a scratch repository. A diff that refuses every run stands in
# for the system's: behind the build's programs for the recipes, which name
# `diff` as the README says to when the suite comes first on PATH, and in
# front of them for the helper, which must run the diff beside it.
set -uo pipefail
readme=$1 bin=$2
if ! command -v git >/dev/null; then
  echo "skipped: git is not installed"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/refusing" "$scratch/repo"
printf '#!/bin/sh\necho "refusing diff ran" >&2\nexit 2\n' >"$scratch/refusing/diff"
chmod +x "$scratch/refusing/diff"
export HOME=$scratch GIT_CONFIG_NOSYSTEM=1 LC_ALL=C TZ=UTC0
export GIT_AUTHOR_NAME=Test GIT_AUTHOR_EMAIL=test@linewright.invalid
export GIT_COMMITTER_NAME=Test GIT_COMMITTER_EMAIL=test@linewright.invalid
export GIT_AUTHOR_DATE=2026-01-01T00:00:00Z GIT_COMMITTER_DATE=2026-01-01T00:00:00Z
cd "$scratch/repo"
status=0
tab=$(printf '\t')

# check WHAT WANT_STATUS WANT GOT_STATUS GOT
check() {
  if [ "$2" != "$4" ] || [ "$3" != "$5" ]; then
    printf '%s:\n  expected status %s and:\n%s\n  got status %s and:\n%s\n' "$1" "$2" "$3" "$4" "$5"
    status=1
  fi
}

git init -q -b main .
printf 'one\ntwo\nthree\n' >kept.txt
printf 'gone\n' >deleted.txt
printf 'moved\nlines\nhere\n' >old-name.txt
mkdir sub
printf 'a b\n' >'sub/with space.txt'
git add . && git commit -qm base
printf 'one\nTWO\nthree\n' >kept.txt
git rm -q deleted.txt
printf 'new\n' >added.txt
git mv old-name.txt new-name.txt
printf 'a c\n' >'sub/with space.txt'
git add . && git commit -qm change

# The difftool recipes exactly as the README gives them.
recipes=$(grep -E '^    git config --global difftool\.' "$readme" | sed 's/^    //')
if [ "$(wc -l <<<"$recipes")" != 3 ]; then
  echo "the README's difftool recipes were not found:"
  echo "$recipes"
  exit 1
fi
(PATH="$bin:$PATH" && eval "$recipes") || { echo "the recipes failed"; status=1; }

got=$(PATH="$bin:$scratch/refusing:$PATH" git difftool -t lw-unified HEAD~1 HEAD -- kept.txt 'sub/with space.txt' 2>&1)
check "git difftool -t lw-unified" 0 "--- a/kept.txt
+++ b/kept.txt
@@ -1,3 +1,3 @@
 one
-two
+TWO
 three
--- a/sub/with space.txt
+++ b/sub/with space.txt
@@ -1 +1 @@
-a b
+a c" $? "$got"

printf 'one\ntwo\nthree\n' >"$scratch/before"
want=$("$bin/diff" -y -W 160 "$scratch/before" kept.txt)
got=$(PATH="$bin:$scratch/refusing:$PATH" git difftool -t lw-side HEAD~1 HEAD -- kept.txt 2>&1)
check "git difftool -t lw-side" 0 "$want" $? "$got"

# GIT_EXTERNAL_DIFF: the helper from the build, the refusing diff first on
# PATH; every kind of change, a rename among them.
export GIT_EXTERNAL_DIFF=$bin/linewright-git-diff
got=$(PATH="$scratch/refusing:$PATH" git diff -M HEAD~1 HEAD 2>&1)
check "GIT_EXTERNAL_DIFF git diff -M" 0 "--- /dev/null
+++ b/added.txt
@@ -0,0 +1 @@
+new
--- a/deleted.txt
+++ /dev/null
@@ -1 +0,0 @@
-gone
--- a/kept.txt
+++ b/kept.txt
@@ -1,3 +1,3 @@
 one
-two
+TWO
 three
--- a/sub/with space.txt$tab
+++ b/sub/with space.txt$tab
@@ -1 +1 @@
-a b
+a c" $? "$got"

# Without rename detection, the patch takes the old tree to the new one in
# the hands of git apply and of patch.
PATH="$scratch/refusing:$PATH" git diff --no-renames HEAD~1 HEAD >"$scratch/change.patch" ||
  { echo "git diff with the helper failed"; status=1; }
for client in "git apply" "patch -p1 -s"; do
  rm -rf "$scratch/tree"
  git worktree add -q --detach "$scratch/tree" HEAD~1
  (cd "$scratch/tree" && $client <"$scratch/change.patch") || { echo "$client refused the patch"; status=1; }
  want=$(git ls-tree -r HEAD | awk '{print $3}' | sort | tr '\n' ' ')
  got=$(cd "$scratch/tree" && git add -A && git ls-tree -r "$(git write-tree)" | awk '{print $3}' | sort | tr '\n' ' ')
  [ "$got" = "$want" ] || { echo "$client did not give the new tree"; status=1; }
  git worktree remove --force "$scratch/tree"
done
unset GIT_EXTERNAL_DIFF

# git show and git log take it with --ext-diff, from the configuration too.
git config diff.external "$bin/linewright-git-diff"
got=$(PATH="$scratch/refusing:$PATH" git show --ext-diff --format=%s HEAD -- kept.txt 2>&1)
check "git show --ext-diff" 0 "change

--- a/kept.txt
+++ b/kept.txt
@@ -1,3 +1,3 @@
 one
-two
+TWO
 three" $? "$got"
git config --unset diff.external

# Trouble stays trouble, and a wrong call is told how to use it.
got=$("$bin/linewright-git-diff" kept.txt 2>&1)
check "the helper with one argument" 2 "usage: GIT_EXTERNAL_DIFF=linewright-git-diff git diff ...
(linewright-git-diff takes the seven or nine arguments git passes)" $? "$got"
got=$("$bin/linewright-git-diff" x missing 0 100644 kept.txt 0 100644 2>&1)
check "the helper on a missing file" 2 "diff: missing: No such file or directory" $? "$got"
exit $status
