#!/usr/bin/env bash
# Usage: fuzz.sh [SECONDS]
# Builds the fuzzers with clang (`fuzz` preset) and runs each one for SECONDS (default 30) from
# its committed seed corpus, fuzz/corpus/<fuzzer>/. Inputs found along the way go to
# build/fuzz/corpus/<fuzzer>/ (kept between runs, so a later run carries on from them), a failing
# input to build/fuzz/artifacts/, each run's log to build/fuzz/logs/. Fails on the first finding.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-30}"

bash scripts/ensure-packages.sh cmake make g++ clang libclang-rt-dev

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"

mkdir -p build/fuzz/artifacts build/fuzz/logs
for seeds in fuzz/corpus/*/; do
  fuzzer="$(basename "$seeds")"
  work="build/fuzz/corpus/$fuzzer"
  log="build/fuzz/logs/$fuzzer.log"
  mkdir -p "$work"
  echo "fuzzing $fuzzer for ${seconds}s"
  if ! "build/fuzz/fuzz/$fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="build/fuzz/artifacts/$fuzzer-" "$work" "$seeds" >"$log" 2>&1; then
    tail -n 60 "$log" >&2
    echo "$fuzzer found a failing input; see build/fuzz/artifacts/ and $log" >&2
    exit 1
  fi
  # The last status line and the final statistics: coverage reached and executions.
  grep -E '^#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::average_exec_per_sec' "$log"
done
