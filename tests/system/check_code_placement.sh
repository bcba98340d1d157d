#!/usr/bin/env bash
# Usage: check_code_placement.sh NM PROGRAM_A PROGRAM_B LIBRARY...
# PROGRAM_A and PROGRAM_B are one program linked with different amounts of code in front of the
# LIBRARIES (static archives). Fails unless every function the LIBRARIES define that both programs
# hold once sits at the same address modulo 64 in both (its code, loops included, then meets the
# CPU's 32- and 64-byte fetch blocks the same way), and unless the padding moved some of them
# (else the check would show nothing). NM is the target's nm.
set -euo pipefail
export LC_ALL=C
nm=$1 a=$2 b=$3
shift 3
check_name="code placement"
. "$(dirname "$0")/lib.sh"
[ $# -gt 0 ] || fail "no library given"
for file in "$a" "$b" "$@"; do
  need_file "$file"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The libraries' functions: their defined code symbols (T, t, W), each name once.
for library in "$@"; do
  "$nm" --defined-only "$library" 2>/dev/null | awk 'NF == 3 && $2 ~ /^[TtW]$/ { print $3 }'
done | sort -u >"$work/functions"
[ -s "$work/functions" ] || fail "$nm lists no function of $*"
# Each program's code symbols that it defines once: name and address.
addresses() {
  "$nm" --defined-only "$1" | awk 'NF == 3 && $2 ~ /^[TtW]$/ { print $3, $1 }' | sort >"$work/all"
  awk '{ n[$1]++; a[$1] = $2 } END { for (s in n) if (n[s] == 1) print s, a[s] }' "$work/all" |
    sort
}
addresses "$a" >"$work/a"
addresses "$b" >"$work/b"
join "$work/functions" "$work/a" | join - "$work/b" >"$work/both"
checked=$(wc -l <"$work/both")
[ "$checked" -gt 0 ] || fail "no function of the libraries found in both programs"
moved=0 misplaced=0
while read -r name address_a address_b; do
  offset_a=$((16#$address_a % 64)) offset_b=$((16#$address_b % 64))
  [ "$address_a" = "$address_b" ] || moved=$((moved + 1))
  if [ "$offset_a" != "$offset_b" ]; then
    echo "$name: at $address_a in $(basename "$a"), $address_b in $(basename "$b")" \
         "(offsets $offset_a and $offset_b in their 64-byte blocks)" >&2
    misplaced=$((misplaced + 1))
  fi
done <"$work/both"
[ "$moved" -gt 0 ] || fail "none of $checked functions moved between the two programs"
[ "$misplaced" = 0 ] ||
  fail "$misplaced of $checked functions land elsewhere within their 64-byte blocks"
echo "code placement: $checked functions of the libraries, $moved of them moved, each at the same" \
     "offset within its 64-byte block"
