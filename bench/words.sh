#!/usr/bin/env bash
# Times the word-level and colour options of this build on the generated
# 1,000,000-line pair of bench/text_pair.sh (1% of the lines changed), every
# command alternated round by round in the same run. Targets:
#   diff --word-diff            at most 0.5x git diff --no-index --word-diff
#   diff -u --color=always      (changed lines emphasised) at most 1.3x the
#                               plain colour output; the baseline here is
#                               BASE_DIFF's coloured output when set (a build
#                               without emphasis), else diff -u without
#                               colour, which asks more
#   diff -u --color=always --color-moved  at most 1.5x the same without it
# Environment: see bench/text_pair.sh; BASE_DIFF, a diff without emphasis.
set -euo pipefail

source "$(dirname "$0")/text_pair.sh"
need_built "$diff_bin"
command -v git >/dev/null || { echo "git is needed as the peer" >&2; exit 2; }
out=$data/words.out
printf 'input: %s lines, %s and %s bytes; %s rounds\n' "$lines" "$(wc -c <"$file0")" \
  "$(wc -c <"$file1")" "$runs"

git_env=(env GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null HOME=/nonexistent)
echo
echo "word differences:"
alternate "$runs" "$out" \
  "git --word-diff" "${git_env[@]}" git diff --no-index --no-color --word-diff=plain "$file0" "$file1" :: \
  "diff --word-diff" "$diff_bin" --word-diff "$file0" "$file1" :: \
  "diff --word-diff=porcelain" "$diff_bin" --word-diff=porcelain "$file0" "$file1" :: \
  "diff --color-words" "$diff_bin" --color-words "$file0" "$file1" | tee "$data/words.table" |
  print_alternated "git --word-diff"
echo "(target: diff --word-diff <= 0.50)"

echo
echo "emphasis in coloured output:"
base_label="diff -u"
base=("$diff_bin" -u "$file0" "$file1")
if [ -n "${BASE_DIFF:-}" ]; then
  base_label="base diff -u --color=always"
  base=("$BASE_DIFF" -u --color=always "$file0" "$file1")
fi
alternate "$runs" "$out" \
  "$base_label" "${base[@]}" :: \
  "diff -u --color=always" "$diff_bin" -u --color=always "$file0" "$file1" :: \
  "diff --color=always" "$diff_bin" --color=always "$file0" "$file1" :: \
  "diff -y --color=always" "$diff_bin" -y --color=always "$file0" "$file1" |
  print_alternated "$base_label"
echo "(target: diff -u --color=always <= 1.30)"

echo
echo "moved lines:"
alternate "$runs" "$out" \
  "diff -u --color=always" "$diff_bin" -u --color=always "$file0" "$file1" :: \
  "diff -u --color=always --color-moved" "$diff_bin" -u --color=always --color-moved "$file0" "$file1" :: \
  "--color-moved=dimmed-zebra" "$diff_bin" -u --color=always --color-moved=dimmed-zebra "$file0" "$file1" |
  print_alternated "diff -u --color=always"
echo "(target: --color-moved <= 1.50)"
