#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each part says how long it took, and the whole command at the end.
part_start=$SECONDS
part_done() {
  echo "== test: $* took $((SECONDS - part_start)) s (total $((SECONDS / 60)) min $((SECONDS % 60)) s)"
  part_start=$SECONDS
}

bash scripts/ensure-packages.sh cmake make g++ libgtest-dev libbenchmark-dev clang-format \
  gnuplot-nox

# Every C++ source in the project's format. They are found without Git, so that any copy of the
# sources passes, an unpacked source package among them: every .cpp and .h below the top folder but
# those in hidden folders (.git), in build/ and out/, and in any other build tree (a folder with a
# CMakeCache.txt, such as one made by plain CMake with -B).
find . -mindepth 1 -type d \( -name '.?*' -o -path ./build -o -path ./out \
    -o -exec test -e '{}/CMakeCache.txt' \; \) -prune \
  -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0 |
  LC_ALL=C sort -z | xargs -0 clang-format --dry-run --Werror
part_done "packages and format"

cmake --preset ci
cmake --build --preset ci -j "$(nproc)"
ctest --preset ci -j "$(nproc)"
part_done "ci build and tests"

# The tests of the run's arithmetic and output again with the software 64-bit-significand form in
# place of long double, as on targets whose long double has another format: the same expected
# digits must come out.
cmake --preset soft-extended
cmake --build --preset soft-extended -j "$(nproc)" \
  --target bench_tests print_format_tests platform_counter_tests
for tests in bench_tests print_format_tests platform_counter_tests; do
  build/soft-extended/tests/$tests --gtest_brief=1
done
part_done "software extended arithmetic"

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
cmake --preset asan
cmake --build --preset asan -j "$(nproc)"
ctest --preset asan -j "$(nproc)"
part_done "asan build and tests"

# Differential fuzzing of the kernels: about 30 seconds for each fuzzer.
bash scripts/fuzz.sh 30
part_done "fuzzing"

# The x86 forms this machine's CPU does not choose: the ci build's unit tests and one full run
# under the emulator as an AVX2 CPU and as the x86-64 baseline (SSE2).
bash scripts/test-cpu-levels.sh build/ci
part_done "CPU levels under the emulator"

# 64-bit Arm: the cross build with its NEON kernels, its unit tests and one full run under qemu.
bash scripts/test-aarch64.sh
part_done "AArch64"

# The Windows executables: cross builds, inspection, their packages, the unit tests and one full
# run of each under Wine (the 32-bit ones emulated where this kernel runs no 32-bit program), the
# console and the message box.
bash scripts/test-windows.sh
part_done "Windows"
