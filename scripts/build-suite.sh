#!/usr/bin/env bash
# Usage: build-suite.sh
# Builds the micro-benchmark suite of the release preset (installing what that needs) and prints
# its path on standard output; the build's messages go to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh cmake make g++ libbenchmark-dev python3 >&2
cmake --preset release >&2
cmake --build --preset release -j "$(nproc)" --target sort_benchmarks >&2
echo "$PWD/build/release/suite/sort_benchmarks"
