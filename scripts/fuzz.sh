#!/usr/bin/env bash
# Usage: fuzz.sh [SECONDS]
# Builds the fuzzers with clang (`fuzz` preset) and runs each one, a CTest test of that preset, for
# SECONDS (default 30) from its committed seed corpus, fuzz/corpus/<fuzzer>/, the two side by side.
# Inputs found along the way go to build/fuzz/fuzz-runs/<fuzzer>/corpus/ (kept between runs, so a
# later run carries on from them), a failing input to build/fuzz/fuzz-runs/<fuzzer>/artifacts/,
# each run's log to build/fuzz/fuzz-runs/<fuzzer>/fuzz.log (tests/runners/run_fuzzer.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh cmake make g++ clang libclang-rt-dev
SORTBENCH_FUZZ_SECONDS=${1:-30} bash scripts/preset.sh fuzz
