#!/usr/bin/env bash
# Builds the benchmark with optimisation.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh cmake make g++ libgtest-dev libbenchmark-dev

cmake --preset release
cmake --build --preset release -j "$(nproc)"
