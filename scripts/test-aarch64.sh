#!/usr/bin/env bash
# Cross-builds the 64-bit Arm Linux executables (preset aarch64), checks that they are AArch64
# programs whose insertion sort and moves use NEON compares, and runs the unit tests and one full
# benchmark (CTest's real-run test, through tests/check_sortbench_output.sh) under qemu-aarch64.
# The emulator proves correctness only: no time it reports says anything about Arm speed.
set -euo pipefail
cd "$(dirname "$0")/.."

step_start=0
step() {
  step_start=$SECONDS
  echo "== aarch64: $*"
}
took() {
  echo "== aarch64: $* took $((SECONDS - step_start)) s"
}

fail() {
  echo "aarch64: FAILED: $*" >&2
  exit 1
}

step "packages"
# The cross compiler brings its binutils (objdump) and the target's C and C++ libraries, which
# qemu loads from /usr/aarch64-linux-gnu; GoogleTest is built from Debian's sources.
packages=(cmake make file g++-aarch64-linux-gnu qemu-user-static)
[ -f /usr/src/googletest/CMakeLists.txt ] || packages+=(googletest)
bash scripts/ensure-packages.sh "${packages[@]}"
took "packages"

jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2

step "build aarch64"
cmake --preset aarch64 >/dev/null
cmake --build --preset aarch64 -j "$jobs"
took "build aarch64"

step "plain CMake with the toolchain file"
# As a CMake user would try it, without the preset: configuring must succeed and find the emulator.
dir=build/plain-aarch64
rm -rf "$dir"
if ! cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake \
    >"$dir.log" 2>&1; then
  cat "$dir.log" >&2
  fail "plain CMake with cmake/toolchains/aarch64-linux-gnu.cmake"
fi
grep -q '^SORTBENCH_QEMU_AARCH64:FILEPATH=.*qemu-aarch64-static$' "$dir/CMakeCache.txt" ||
  fail "plain CMake did not find qemu-aarch64-static as the emulator"
took "plain CMake with the toolchain file"

step "inspect"
exe=build/aarch64/bench/sortbench
[ -f "$exe" ] || fail "no $exe"
file -b "$exe" | grep -q '^ELF 64-bit LSB .*ARM aarch64' || fail "$exe is not an AArch64 program: $(file -b "$exe")"
# The NEON forms are what the program runs on AArch64: each must compare keys in vector registers,
# unsigned greater-than (cmhi) in the insertion sort, equality (cmeq) in the moves.
disassembly=$(aarch64-linux-gnu-objdump -d --no-show-raw-insn -C "$exe")
neon_compares() {  # neon_compares FUNCTION MNEMONIC: how many MNEMONICs on .4s lanes FUNCTION has
  awk -v head="<$1(" -v op="$2" '
    /^[0-9a-f]+ </ { inside = index($0, head) > 0 }
    inside && $2 == op && $3 ~ /\.4s,/ { count++ }
    END { print count + 0 }' <<<"$disassembly"
}
for check in insert_sort_neon:cmhi replace_left_neon:cmeq replace_right_neon:cmeq; do
  kernel=${check%:*} op=${check#*:}
  count=$(neon_compares "$kernel" "$op")
  [ "$count" -gt 0 ] || fail "$kernel in $exe has no NEON $op"
  echo "aarch64: $kernel: $count NEON $op"
done
took "inspect"

step "unit tests under qemu"
ctest --preset aarch64 -j "$jobs" -LE real-run
took "unit tests under qemu"

step "sortbench under qemu"
# One whole run of the real sorts; emulated, the insertion sort is slow enough that the run usually
# ends with the early stop, a shape the checker knows.
ctest --preset aarch64 -L real-run --verbose
took "sortbench under qemu"
