#!/usr/bin/env bash
# Usage: preset.sh PRESET [CTEST_ARG...]
# Configures, builds and tests one preset of CMakePresets.json: `cmake --preset`, `cmake --build
# --preset` and `ctest --preset` (with CTEST_ARGs, e.g. -L LABEL), the build and the tests
# on two cores at most, each step's time printed. For the Windows presets it also says how many
# Wine processes were started a second time because Wine itself failed to start them
# (tests/runners/run_under_wine.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
shift
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2
start=$SECONDS
mkdir -p build
log=build/$preset.configure.log
cmake --preset "$preset" >"$log" 2>&1 || {
  cat "$log" >&2
  exit 1
}
grep -E '^-- (32-bit Wine|32-bit x86 programs|GoogleTest|Google Benchmark|Micro-benchmarks)' "$log" || true
rm -f "$log"
cmake --build --preset "$preset" -j "$jobs"
echo "== $preset: configure and build took $((SECONDS - start)) s"
start=$SECONDS
retries=build/$preset/wine-start-retries.log
rm -f "$retries"
status=0
ctest --preset "$preset" -j "$jobs" "$@" || status=$?
echo "== $preset: tests took $((SECONDS - start)) s"
case $preset in
  windows-*)
    echo "== $preset: Wine processes started again after Wine failed to start them: $([ -f "$retries" ] && grep -c '^[^ ]' "$retries" || echo 0)"
    [ ! -f "$retries" ] || cat "$retries" ;;
esac
exit "$status"
