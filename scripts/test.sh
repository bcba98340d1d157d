#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test. Each target's checks are the
# CTest tests of its preset (scripts/preset.sh configures, builds and runs them); this script only
# gives the host what each needs first (packages, and for 32-bit Windows programs that run) and
# calls the presets in turn.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each part says how long it took, and the whole command at the end.
part_start=$SECONDS
part_done() {
  echo "== test: $* took $((SECONDS - part_start)) s (total $((SECONDS / 60)) min $((SECONDS % 60)) s)"
  part_start=$SECONDS
}
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2

# The ci build names qemu-x86_64 in its CPU-level tests, so the emulator comes first.
bash scripts/install-packages.sh linux cpu-levels
part_done "packages"

# x86-64 Linux: the unit tests, a full run of the installed program, the package, the scripts'
# checks and the sources' format.
bash scripts/preset.sh ci
part_done "ci build and tests"

# The tests of the run's arithmetic and output again with the software 64-bit-significand form in
# place of long double, as on targets whose long double has another format: the same expected
# digits must come out.
bash scripts/preset.sh soft-extended
part_done "software extended arithmetic"

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
bash scripts/preset.sh asan
part_done "asan build and tests"

# Differential fuzzing of the kernels: about 30 seconds for each fuzzer.
bash scripts/fuzz.sh 30
part_done "fuzzing"

# The x86 forms this machine's CPU does not choose: the ci build's unit tests and one full run
# under the emulator as an AVX2 CPU and as the x86-64 baseline (SSE2).
ctest --preset cpu-levels -j "$jobs"
part_done "CPU levels under the emulator"

# 64-bit Arm: the cross build with its NEON kernels, its unit tests and one full run under qemu.
bash scripts/install-packages.sh aarch64
bash scripts/preset.sh aarch64
part_done "AArch64"

# The Windows executables: their form, their packages, the unit tests and one full run under
# Wine, the console and the message box.
bash scripts/install-packages.sh windows-x64
bash scripts/preset.sh windows-x64
part_done "64-bit Windows"

# The 32-bit ones under 32-bit Wine, on the emulator where this kernel runs no 32-bit program.
# Where 32-bit programs cannot run at all, they are built and inspected only.
bash scripts/install-packages.sh windows-x86
status=0
bash scripts/with-i386-programs.sh bash scripts/preset.sh windows-x86 || status=$?
if [ "$status" -eq 77 ]; then
  bash scripts/preset.sh windows-x86 -L inspection
elif [ "$status" -ne 0 ]; then
  exit "$status"
fi
part_done "32-bit Windows"
