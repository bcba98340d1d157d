#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test. Each target's checks are the
# CTest tests of its preset (scripts/preset.sh configures, builds and runs them); this script only
# gives the host what each needs first (packages, and for 32-bit Windows programs that run) and
# calls the presets in turn. A part that cannot run fails the command with its reason, unless the
# environment variable SORTBENCH_ALLOW_SKIP names it (docs/testing.md); the command ends with what
# each part did: ran, failed, or skipped and why.
set -euo pipefail
cd "$(dirname "$0")/.."

# The parts that may be skipped where they cannot run, and only when SORTBENCH_ALLOW_SKIP names
# them (a list separated by spaces or commas): i386, the runs of the 32-bit Windows programs.
allow=${SORTBENCH_ALLOW_SKIP:-}
allowed_skips=" ${allow//,/ } "
for word in $allowed_skips; do
  case $word in
    i386) ;;
    *) echo "SORTBENCH_ALLOW_SKIP: unknown part '$word' (known: i386)" >&2; exit 2 ;;
  esac
done

# Each part says how long it took, and the command ends with a line per part (also when a part
# failed: the parts after it are then listed as not run).
summary=()
part_start=$SECONDS
part_done() {  # part_done NAME [NOTE]
  local took=$((SECONDS - part_start))
  summary+=("$1: ${2:-ran}, $took s")
  echo "== test: $1 took $took s (total $((SECONDS / 60)) min $((SECONDS % 60)) s)"
  part_start=$SECONDS
}
current=packages
failure=
print_summary() {
  local status=$? line
  if [ "$status" -ne 0 ]; then
    summary+=("$current: FAILED (${failure:-status $status}) after $((SECONDS - part_start)) s; the parts after it did not run")
  fi
  echo "== test: summary"
  for line in "${summary[@]}"; do
    echo "   $line"
  done
  echo "== test: $([ "$status" -eq 0 ] && echo passed || echo FAILED) in $((SECONDS / 60)) min $((SECONDS % 60)) s"
}
trap print_summary EXIT

jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2

# The ci build names qemu-x86_64 in its CPU-level tests, so the emulator comes first.
bash scripts/install-packages.sh linux cpu-levels
part_done "packages"

# x86-64 Linux: the unit tests, a full run of the installed program, the package, the scripts'
# checks and the sources' format.
current="ci build and tests"
bash scripts/preset.sh ci
part_done "$current"

# The tests of the run's arithmetic and output again with the software 64-bit-significand form in
# place of long double, as on targets whose long double has another format: the same expected
# digits must come out.
current="software extended arithmetic"
bash scripts/preset.sh soft-extended
part_done "$current"

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
current="asan build and tests"
bash scripts/preset.sh asan
part_done "$current"

# Differential fuzzing of the kernels: the test preset fuzz, about 30 seconds for each fuzzer.
current="fuzzing"
bash scripts/fuzz.sh 30
part_done "$current"

# The x86 forms this machine's CPU does not choose: the ci build's unit tests and one full run
# under the emulator as an AVX2 CPU and as the x86-64 baseline (SSE2).
current="CPU levels under the emulator"
ctest --preset cpu-levels -j "$jobs"
part_done "$current"

# 64-bit Arm: the cross build with its NEON kernels, its unit tests and one full run under qemu.
current="AArch64"
bash scripts/install-packages.sh aarch64
bash scripts/preset.sh aarch64
part_done "$current"

# 32-bit x86 Linux: the cross build with the micro-benchmarks, its unit tests, the suite's smoke
# run and one full run, natively where the kernel runs 32-bit programs, else under qemu-i386
# (correctness only; the configure step says which).
current="32-bit x86 Linux"
bash scripts/install-packages.sh linux-x86
bash scripts/preset.sh linux-x86
part_done "$current"

# The Windows executables: their form, their packages, the unit tests and one full run under
# Wine, the console and the message box.
current="64-bit Windows"
bash scripts/install-packages.sh windows-x64
bash scripts/preset.sh windows-x64
part_done "$current"

# The 32-bit ones under 32-bit Wine, on the emulator where this kernel runs no 32-bit program.
# Where 32-bit programs cannot be made to run, the part fails; with SORTBENCH_ALLOW_SKIP=i386 the
# checks that run no program of the build (label inspection) run, and the summary says what was
# skipped and why.
current="32-bit Windows"
bash scripts/install-packages.sh windows-x86
status=0
bash scripts/with-i386-programs.sh bash scripts/preset.sh windows-x86 || status=$?
if [ "$status" -eq 77 ]; then
  reason=$(cat build/i386-programs-cannot-run.txt)
  if [[ "$allowed_skips" != *" i386 "* ]]; then
    failure="the 32-bit programs cannot run here: $reason; SORTBENCH_ALLOW_SKIP=i386 checks their build only"
    exit 1
  fi
  bash scripts/preset.sh windows-x86 -L inspection
  part_done "$current" "SKIPPED its unit tests, full run, console and box (SORTBENCH_ALLOW_SKIP=i386): $reason; ran the checks of its build only"
elif [ "$status" -ne 0 ]; then
  exit "$status"
else
  part_done "$current"
fi
