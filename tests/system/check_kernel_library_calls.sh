#!/usr/bin/env bash
# Usage: check_kernel_library_calls.sh NM CXX OBJECT...
# Fails when one of the kernel objects refers to a function of the compiler's support library,
# libgcc (CXX -print-libgcc-file-name; NM the target's nm): on a 32-bit target GCC turns
# operations on 64-bit values such as __builtin_ctzll, 64-bit division or variable shifts of some
# forms into calls to it (___ctzdi2, ___udivdi3), a call where the kernels' loops should run one
# instruction. Prints each such symbol with the object that refers to it.
set -euo pipefail
nm=$1 cxx=$2
shift 2
check_name="kernel library calls"
. "$(dirname "$0")/lib.sh"
[ $# -gt 0 ] || fail "no kernel object given"
libgcc=$("$cxx" -print-libgcc-file-name) || fail "$cxx does not name its libgcc"
[ -f "$libgcc" ] || fail "no libgcc at $libgcc (from $cxx -print-libgcc-file-name)"
# Every global symbol libgcc defines; its members' own names and blank lines are left out.
helpers=$("$nm" --defined-only -g "$libgcc" 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u)
[ -n "$helpers" ] || fail "$nm lists no symbol of $libgcc"
found=0
for object in "$@"; do
  need_file "$object"
  undefined=$("$nm" --undefined-only "$object" | awk '{ print $NF }' | sort -u)
  calls=$(comm -12 <(echo "$undefined") <(echo "$helpers"))
  if [ -n "$calls" ]; then
    echo "$object refers to libgcc's $(echo $calls)" >&2
    found=1
  fi
done
[ "$found" = 0 ] || fail "a kernel calls a function of libgcc ($libgcc)"
echo "kernel library calls: none of libgcc in $# objects ($(for o in "$@"; do basename "$o"; done | tr '\n' ' '))"
