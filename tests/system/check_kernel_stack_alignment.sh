#!/usr/bin/env bash
# Usage: check_kernel_stack_alignment.sh NM OBJDUMP OBJECT
# For a 32-bit build's AVX-512 kernel object, compiled assuming a 64-byte aligned stack: fails
# when one of its external functions (its entry points, reached from code that aligns the stack
# to 16 bytes or 4) does not align the stack to 64 bytes itself (SORTBENCH_KERNEL_ENTRY missing,
# the kernels' vector spills then misaligned), or when one of its internal functions does (the
# file's stack options lost: every move would again give up a register for its frame).
set -euo pipefail
nm=$1 objdump=$2 object=$3
check_name="kernel stack alignment"
. "$(dirname "$0")/lib.sh"
need_file "$object"
entries=$("$nm" --defined-only -g "$object" | awk '$2 == "T" { print $3 }' | sort -u)
[ -n "$entries" ] || fail "$nm lists no external function of $object"
# Each function of the object, with whether it aligns the stack pointer to 64 bytes.
aligning=$("$objdump" -d --no-show-raw-insn "$object" | awk '
  /^[0-9a-f]+ <.*>:$/ { if (name != "") print name, found; name = $2; sub(/^</, "", name); sub(/>:$/, "", name); found = 0 }
  /\tand +\$0xffffffc0,%esp/ { found = 1 }
  END { if (name != "") print name, found }')
[ -n "$aligning" ] || fail "$objdump shows no function of $object"
bad=0 entry_count=0 internal_count=0
while read -r name found; do
  if grep -qxF "$name" <<<"$entries"; then
    entry_count=$((entry_count + 1))
    [ "$found" = 1 ] || { echo "entry point $name does not align the stack to 64 bytes" >&2; bad=1; }
  else
    internal_count=$((internal_count + 1))
    [ "$found" = 0 ] || { echo "internal function $name aligns its own frame" >&2; bad=1; }
  fi
done <<<"$aligning"
[ "$entry_count" = "$(wc -l <<<"$entries")" ] || fail "not every external function of $object disassembled"
[ "$internal_count" -gt 0 ] || fail "no internal function in $object"
[ "$bad" = 0 ] || fail "$object"
echo "kernel stack alignment: $entry_count entry points align the stack, $internal_count internal functions do not ($(basename "$object"))"
