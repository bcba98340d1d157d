#!/usr/bin/env bash
# Builds the benchmark with optimisation and runs it; the exit status is the benchmark's.
set -euo pipefail
cd "$(dirname "$0")/.."

# Only what building and running sortbench needs; the tests' libraries are the test command's.
bash scripts/ensure-packages.sh cmake make g++

# Build messages go to standard error, so that standard output is the benchmark's alone.
cmake --preset release >&2
cmake --build --preset release -j "$(nproc)" --target sortbench >&2
exec build/release/bench/sortbench
