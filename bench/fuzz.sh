#!/usr/bin/env bash
# The long fuzz runs: every target (or those named) for RUNS executions, one process at a time
# at the lowest priority, each from the committed corpus plus what its earlier runs found.
# Prints a Markdown table row per target; logs and anything found stay in BUILD/fuzz/long/.
#
# Usage: bash bench/fuzz.sh [target...]
#   RUNS=10000000   executions per target
#   BUILD=build-fuzz
#   MERGE=1         afterwards, minimise each target's corpus into fuzz/corpus/<target>
set -uo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-10000000}
build=${BUILD:-build-fuzz}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(icysplitter title playlist hlsplaylist songtags streamtags inifile chatprotocol
  updatetexts videolist)

# An empty ZARLO_PARTS builds the folders the fuzz targets need, whatever the tree had before.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZARLO_FUZZ=ON -DZARLO_PARTS= \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null || exit 1
cmake --build "$build" -j 2 --target fuzzers >/dev/null || exit 1

# Longer inputs only slow a target down without reaching more: the INI target reads its input
# back through a file for every change it checks, the channel list several times.
maxLen() {
  case $1 in
    inifile) echo 1024 ;;
    videolist) echo 2048 ;;
    *) echo 4096 ;;
  esac
}

# No allocation stack is recorded: unwinding at every allocation took a fifth of each run, and
# the searches find the same faults without it. A finding is run again on its artifact, with
# the stacks, to read its report.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0}

echo "Run of $(date -u '+%F %T') UTC, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo
echo '| target | executions | time | exec/s | coverage (cov / ft) | corpus | found |'
echo '|---|---|---|---|---|---|---|'
for t in "${targets[@]}"; do
  work=$build/fuzz/long/$t
  mkdir -p "$work/corpus" "$work/artifacts"
  start=$(date +%s)
  # -timeout: a single input taking this long counts as a hang; generous, as the run has the
  # lowest priority on a shared machine.
  # -rss_limit_mb: the sanitizer's allocator keeps each size class at its high-water mark, so
  # a run of millions creeps towards libFuzzer's default 2 GB with no leak of its own (the
  # leak checker runs on every input that allocates more than it frees).
  nice -n 19 "$build/fuzz/fuzz_$t" -runs="$runs" -max_len="$(maxLen "$t")" -timeout=25 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    "$work/corpus" "fuzz/corpus/$t" >"$work/log" 2>&1
  status=$?
  seconds=$(($(date +%s) - start))
  executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$work/log")
  last=$(grep -E '^#[0-9]+' "$work/log" | tail -1)
  cov=$(sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\).*/\1 \/ \2/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$last")
  artifacts=$(ls "$work/artifacts" 2>/dev/null | tr '\n' ' ')
  if [ "$status" -eq 0 ] && [ -z "$artifacts" ]; then
    found=nothing
  else
    found="exit $status: ${artifacts:-see $work/log}"
  fi
  echo "| $t | ${executed:-?} | ${seconds} s | ${rate:-?} | ${cov:-?} | ${corp:-?} | $found |"
done

if [ "${MERGE:-0}" = 1 ]; then
  for t in "${targets[@]}"; do
    work=$build/fuzz/long/$t
    rm -rf "$work/merged" && mkdir -p "$work/merged"
    nice -n 19 "$build/fuzz/fuzz_$t" -merge=1 -max_len="$(maxLen "$t")" \
      "$work/merged" "fuzz/corpus/$t" "$work/corpus" >"$work/merge.log" 2>&1 || exit 1
    rm -rf "fuzz/corpus/$t" && mv "$work/merged" "fuzz/corpus/$t"
  done
fi
