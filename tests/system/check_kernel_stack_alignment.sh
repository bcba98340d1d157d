#!/usr/bin/env bash
# Usage: check_kernel_stack_alignment.sh NM OBJDUMP BYTES OBJECT
# For a 32-bit build's kernel object, compiled assuming a stack aligned to BYTES (16, 32 or 64,
# its vectors' width): fails when one of its external functions (its entry points, reached from
# code that aligns the stack to 16 bytes or 4) does not align the stack to BYTES itself
# (SORTBENCH_KERNEL_ENTRY missing, the kernels' vector spills then misaligned), or when one of its
# internal functions does (the file's stack options lost: every move and partition would again
# give up a register for its frame).
set -euo pipefail
nm=$1 objdump=$2 bytes=$3 object=$4
check_name="kernel stack alignment"
. "$(dirname "$0")/lib.sh"
need_file "$object"
case "$bytes" in
  16) mask=0xfffffff0 ;;
  32) mask=0xffffffe0 ;;
  64) mask=0xffffffc0 ;;
  *) fail "alignment $bytes is not 16, 32 or 64 bytes" ;;
esac
entries=$("$nm" --defined-only -g "$object" | awk '$2 == "T" { print $3 }' | sort -u)
[ -n "$entries" ] || fail "$nm lists no external function of $object"
# Each function of the object, with whether it aligns the stack pointer to BYTES.
aligning=$("$objdump" -d --no-show-raw-insn "$object" | awk -v and_mask="\tand +[\$]$mask,%esp" '
  /^[0-9a-f]+ <.*>:$/ { if (name != "") print name, found; name = $2; sub(/^</, "", name); sub(/>:$/, "", name); found = 0 }
  $0 ~ and_mask { found = 1 }
  END { if (name != "") print name, found }')
[ -n "$aligning" ] || fail "$objdump shows no function of $object"
bad=0 entry_count=0 internal_count=0
while read -r name found; do
  if grep -qxF "$name" <<<"$entries"; then
    entry_count=$((entry_count + 1))
    [ "$found" = 1 ] || { echo "entry point $name does not align the stack to $bytes bytes" >&2; bad=1; }
  else
    internal_count=$((internal_count + 1))
    [ "$found" = 0 ] || { echo "internal function $name aligns its own frame" >&2; bad=1; }
  fi
done <<<"$aligning"
[ "$entry_count" = "$(wc -l <<<"$entries")" ] || fail "not every external function of $object disassembled"
[ "$internal_count" -gt 0 ] || fail "no internal function in $object"
[ "$bad" = 0 ] || fail "$object"
echo "kernel stack alignment: $entry_count entry points align the stack to $bytes bytes, $internal_count internal functions do not ($(basename "$object"))"
