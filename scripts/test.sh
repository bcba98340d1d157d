#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-packages.sh cmake make g++ libgtest-dev libbenchmark-dev clang-format \
  gnuplot-nox

# Every C++ source in the project's format.
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
ctest --preset ci -j "$(nproc)"

# The tests of the run's arithmetic and output again with the software 64-bit-significand form in
# place of long double, as on targets whose long double has another format: the same expected
# digits must come out.
cmake --preset soft-extended
cmake --build --preset soft-extended -j "$(nproc)" \
  --target bench_tests print_format_tests platform_counter_tests
for tests in bench_tests print_format_tests platform_counter_tests; do
  build/soft-extended/tests/$tests --gtest_brief=1
done

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake --preset asan
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan -j "$(nproc)"

# Differential fuzzing of the kernels: about 30 seconds for each fuzzer.
bash scripts/fuzz.sh 30

# The Windows executables: cross builds, inspection, and the 64-bit tests under Wine.
bash scripts/test-windows.sh
