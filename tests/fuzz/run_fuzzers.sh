#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time over a copy of
# its seed corpus; fails on any crash, sanitizer report or failed check.
# Usage: run_fuzzers.sh BUILD_DIR [SECONDS]
set -uo pipefail
build=${1:?usage: run_fuzzers.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
failed=0
for target in fuzz_engine fuzz_bytecheck_numbers fuzz_diff_options fuzz_trimerge_blocks \
  fuzz_sidemerge_stream fuzz_ifdef_templates; do
  bin="$build/fuzz/$target"
  work="$build/fuzz-work/$target"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp -n "$here/corpus/$target"/* "$work/corpus/" 2>/dev/null
  dict=()
  [ -f "$here/$target.dict" ] && dict=(-dict="$here/$target.dict")
  "$bin" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "${dict[@]}" "$work/corpus" "$here/corpus/$target" \
    >"$work/log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  if [ $status -eq 0 ]; then
    echo "$target: ok, ${runs:-?} executions in ${seconds}s"
  else
    echo "$target: FAILED (status $status) after ${runs:-?} executions; log: $work/log"
    grep -E 'check failed|ERROR|SUMMARY|fuzz_diff_options:|Test unit written|text ' "$work/log" | head -20
    failed=1
  fi
done
exit $failed
