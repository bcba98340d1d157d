#!/usr/bin/env bash
# Usage: googletest-programs.sh BUILD_DIR
# Prints the path of every GoogleTest program of a configured build, one a line: the programs of
# the tests CTest has labelled googletest, as their commands name them (the element before
# --gtest_filter, after any emulator), for scripts that run each program once, whole, instead of
# one process per test.
set -euo pipefail
ctest --test-dir "$1" -L googletest --show-only=json-v1 |
  awk '/"--gtest_filter=/ { print previous } { previous = $0 }' |
  sed -E 's/^[[:space:]]*"(.*)",?$/\1/' | sort -u
