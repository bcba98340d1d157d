#!/usr/bin/env bash
# Usage: check_kernel_code_diff.sh SCRIPTS_DIR
# Compares two hand-written objdump listings with kernel-code-diff.py: a function that differs
# only in its addresses, branch offsets, padding, the Windows symbol prefix, a relocated operand's
# displacement and aligned vector moves written unaligned must read as the same (the moves
# counted); one whose instructions differ must be named with its differing lines; a function of
# one listing only must be named too.
set -uo pipefail
scripts=$1

. "$(dirname "$0")/lib.sh"

tab=$'\t'
cat >"$dir/linux.txt" <<LISTING

kernels.o:     file format elf32-i386

Disassembly of section .text:

00000000 <copy_keys(unsigned int*, unsigned int)>:
   0:${tab}push   %ebx
   1:${tab}movdqa 0x40,%xmm1
${tab}${tab}${tab}4: R_386_32${tab}.rodata.cst16
   8:${tab}test   %ecx,%ecx
   a:${tab}je     1c <copy_keys(unsigned int*, unsigned int)+0x1c>
   c:${tab}lea    0x0(%esi,%eiz,1),%esi
  10:${tab}movdqa %xmm1,(%eax)
  14:${tab}sub    \$0x1,%ecx
  17:${tab}jne    10 <copy_keys(unsigned int*, unsigned int)+0x10>
  19:${tab}call   1a <copy_keys(unsigned int*, unsigned int)+0x1a>
${tab}${tab}${tab}1a: R_386_PC32${tab}memcpy
  1c:${tab}pop    %ebx
  1d:${tab}ret

00000040 <other(unsigned int)>:
  40:${tab}mov    0x4(%esp),%eax
  44:${tab}add    \$0x1,%eax
  47:${tab}ret

00000080 <linux_only()>:
  80:${tab}ret
LISTING
cat >"$dir/windows.txt" <<LISTING

kernels.obj:     file format pe-i386

Disassembly of section .text:

00000100 <copy_keys(unsigned int*, unsigned int)>:
 100:${tab}push   %ebx
 101:${tab}movdqu 0x80,%xmm1
${tab}${tab}${tab}104: dir32${tab}.rdata
 108:${tab}test   %ecx,%ecx
 10a:${tab}je     12a <copy_keys(unsigned int*, unsigned int)+0x2a>
 10c:${tab}xchg   %ax,%ax
 10e:${tab}nop
 10f:${tab}nopl   0x0(%eax)
 120:${tab}movdqu %xmm1,(%eax)
 124:${tab}sub    \$0x1,%ecx
 127:${tab}jne    120 <copy_keys(unsigned int*, unsigned int)+0x20>
 129:${tab}call   0 <copy_keys(unsigned int*, unsigned int)>
${tab}${tab}${tab}12a: DISP32${tab}_memcpy
 12a:${tab}pop    %ebx
 12b:${tab}ret

00000140 <other(unsigned int)>:
 140:${tab}mov    0x4(%esp),%eax
 144:${tab}add    \$0x2,%eax
 147:${tab}ret
LISTING

succeeds /usr/bin/python3 "$scripts/kernel-code-diff.py" "$dir/linux.txt" "$dir/windows.txt"
has_line "copy_keys not read as the same" \
  "same, 10 instructions (2 aligned vector moves written unaligned): copy_keys(unsigned int*, unsigned int)"
has_line "other not read as differing" \
  "DIFFERS, 3 instructions on Linux, 3 on Windows; 1 and 1 of them not in the other: other(unsigned int)"
has_line "other's differing line of Linux not shown" "    -add \$0x1,%eax"
has_line "other's differing line of Windows not shown" "    +add \$0x2,%eax"
has_line "linux_only not named" "only in the Linux build: linux_only()"
has_line "wrong count" "1 of 3 functions the same"

# A branch to another instruction must not read as the same.
sed 's/jne    120 <copy_keys(unsigned int\*, unsigned int)+0x20>/jne    124 <copy_keys(unsigned int*, unsigned int)+0x24>/' \
  "$dir/windows.txt" >"$dir/windows-branch.txt"
out=$(/usr/bin/python3 "$scripts/kernel-code-diff.py" "$dir/linux.txt" "$dir/windows-branch.txt" 2>&1)
grep -q "^DIFFERS.*copy_keys" <<<"$out" || fail "a branch to another instruction read as the same: $out"

refused "a missing listing" \
  /usr/bin/python3 "$scripts/kernel-code-diff.py" "$dir/linux.txt" "$dir/missing.txt"

finish "kernel-code-diff.py: all checks passed"
