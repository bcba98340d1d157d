#!/usr/bin/env bash
# Usage: run_fuzzer.sh FUZZER SEEDS WORK_DIR
# Runs the libFuzzer program FUZZER, as one CTest test of the preset fuzz, for the seconds that
# SORTBENCH_FUZZ_SECONDS gives (default 30), from its committed seeds SEEDS. Inputs found along the
# way go to WORK_DIR/corpus (kept between runs, so a later run carries on from them), a failing
# input to WORK_DIR/artifacts/, the run's log to WORK_DIR/fuzz.log. Fails on a finding, printing
# the log's end; prints the last status line and the final statistics otherwise.
set -uo pipefail
fuzzer=$1 seeds=$2 work=$3
seconds=${SORTBENCH_FUZZ_SECONDS:-30}
mkdir -p "$work/corpus" "$work/artifacts"
log=$work/fuzz.log
echo "fuzzing ${fuzzer##*/} for ${seconds}s"
if ! "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds" >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "${fuzzer##*/} found a failing input; see $work/artifacts/ and $log" >&2
  exit 1
fi
grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::average_exec_per_sec' "$log"
