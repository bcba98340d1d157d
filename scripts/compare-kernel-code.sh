#!/usr/bin/env bash
# Usage: compare-kernel-code.sh [--summary]
# Compares the kernels' object code of the 32-bit x86 Linux build (preset linux-x86) with the
# 32-bit Windows build's (preset windows-x86), function by function: the sort library of each is
# built (each preset configured first where it is not yet), every kernel object of one read with
# objdump against the same object of the other (scripts/kernel-code-diff.py: instruction streams
# modulo addresses, padding and symbol names). Prints, per instruction set, a line per function
# (same, or how much differs) and, without --summary, the differing instructions.
set -euo pipefail
cd "$(dirname "$0")/.."
summary=no
[ "${1:-}" = --summary ] && summary=yes

# What the presets need (the Windows targets bring both mingw-w64 compilers and both Wines).
bash scripts/install-packages.sh linux-x86 windows-x86

for preset in linux-x86 windows-x86; do
  if [ ! -f "build/$preset/CMakeCache.txt" ]; then
    cmake --preset "$preset" >"build/$preset.configure.log" 2>&1 || {
      cat "build/$preset.configure.log" >&2
      exit 1
    }
  fi
  cmake --build --preset "$preset" --target sort -j2 >&2
done

listings=$(mktemp -d)
trap 'rm -rf "$listings"' EXIT
status=0
for set in sse2 avx2 avx512; do
  linux_object=build/linux-x86/sort/CMakeFiles/sort.dir/kernels_$set.cpp.o
  windows_object=build/windows-x86/sort/CMakeFiles/sort.dir/kernels_$set.cpp.obj
  for object in "$linux_object" "$windows_object"; do
    [ -f "$object" ] || { echo "compare-kernel-code: $object not built" >&2; exit 1; }
  done
  objdump -d -r -C --no-show-raw-insn "$linux_object" >"$listings/linux.txt"
  i686-w64-mingw32-objdump -d -r -C --no-show-raw-insn "$windows_object" >"$listings/windows.txt"
  echo "== $set: kernels_$set.cpp, 32-bit Linux against 32-bit Windows"
  if [ "$summary" = yes ]; then
    /usr/bin/python3 scripts/kernel-code-diff.py "$listings/linux.txt" "$listings/windows.txt" |
      grep -v '^    ' || status=1
  else
    /usr/bin/python3 scripts/kernel-code-diff.py "$listings/linux.txt" "$listings/windows.txt" || status=1
  fi
done
exit "$status"
