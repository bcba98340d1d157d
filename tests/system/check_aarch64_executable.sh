#!/usr/bin/env bash
# Usage: check_aarch64_executable.sh EXE OBJDUMP
# Checks that a built program is an AArch64 one whose insertion sort and moves use NEON compares:
# the NEON forms are what the program runs on AArch64, so each must compare keys in vector
# registers, unsigned greater-than (cmhi) in the insertion sort, equality (cmeq) in the moves.
set -euo pipefail
exe=$1 objdump=$2
check_name="aarch64 executable"
. "$(dirname "$0")/lib.sh"
need_file "$exe"
file -b "$exe" | grep -q '^ELF 64-bit LSB .*ARM aarch64' ||
  fail "$exe is not an AArch64 program: $(file -b "$exe")"
disassembly=$("$objdump" -d --no-show-raw-insn -C "$exe")
# neon_compares FUNCTION MNEMONIC: how many MNEMONICs on .4s lanes FUNCTION has, together with
# the NEON instance of the template it is written in (replace_left_neon runs the vector scan
# scan_move<Neon, false>, out of line, for the stretches not left to the straight loop).
neon_compares() {
  local template
  case $1 in
    replace_left_neon) template="scan_move<(anonymous namespace)::Neon, false>(" ;;
    replace_right_neon) template="scan_move<(anonymous namespace)::Neon, true>(" ;;
    *) template="${1%_neon}_vec<(anonymous namespace)::Neon>(" ;;
  esac
  awk -v head="<$1(" -v template="$template" -v op="$2" '
    /^[0-9a-f]+ </ { inside = index($0, head) > 0 || index($0, template) > 0 }
    inside && $2 == op && $3 ~ /\.4s,/ { count++ }
    END { print count + 0 }' <<<"$disassembly"
}
for check in insert_sort_neon:cmhi replace_left_neon:cmeq replace_right_neon:cmeq; do
  kernel=${check%:*} op=${check#*:}
  count=$(neon_compares "$kernel" "$op")
  [ "$count" -gt 0 ] || fail "$kernel in $exe has no NEON $op"
  echo "aarch64 executable: $kernel: $count NEON $op"
done
