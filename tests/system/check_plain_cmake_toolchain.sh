#!/usr/bin/env bash
# Usage: check_plain_cmake_toolchain.sh SOURCE_DIR WORK_DIR TOOLCHAIN_FILE [CACHE_LINE_REGEX]
# Configures the project as a CMake user would try a cross build, without the presets: plain CMake
# with the toolchain file into WORK_DIR, emptied first. Configuring must succeed (what the target
# cannot build, such as the micro-benchmarks without a Google Benchmark for it, is left out with a
# message) and, with CACHE_LINE_REGEX, the cache must hold a line matching it.
set -uo pipefail
source_dir=$1 work=$2 toolchain=$3 cache_line=${4:-}
check_name="plain CMake"
. "$(dirname "$0")/lib.sh"
rm -rf "$work"
mkdir -p "$work"
if ! cmake -S "$source_dir" -B "$work" -DCMAKE_TOOLCHAIN_FILE="$toolchain" >"$work.log" 2>&1; then
  cat "$work.log" >&2
  fail "configuring with $toolchain (log: $work.log)"
fi
if [ -n "$cache_line" ] && ! grep -qE "$cache_line" "$work/CMakeCache.txt"; then
  fail "no cache line matching $cache_line in $work/CMakeCache.txt"
fi
echo "plain CMake with $toolchain: configured${cache_line:+, the cache has $(grep -E "$cache_line" "$work/CMakeCache.txt")}"
