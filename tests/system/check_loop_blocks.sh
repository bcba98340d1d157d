#!/usr/bin/env bash
# Usage: check_loop_blocks.sh OBJDUMP LIBRARY FUNCTION...
# Fails unless every short loop of each FUNCTION (a C++ name without its parameters, e.g.
# replace_left_straight) in LIBRARY, a static archive, lies within one 64-byte block: each
# backward conditional jump over at most 64 bytes, from its target to its own end, with no
# unconditional jump or return in between, must not cross a 64-byte boundary of the function's
# object (whose functions start on 64-byte boundaries, so that the same holds wherever the linker
# puts them). A short loop across two blocks also crosses a page at some placements of the
# library. Fails as well where a FUNCTION is missing or has no short loop (else the check would
# show nothing). OBJDUMP is the target's objdump.
set -euo pipefail
export LC_ALL=C
objdump=$1 library=$2
shift 2
check_name="loop blocks"
. "$(dirname "$0")/lib.sh"
need_file "$library"
[ $# -gt 0 ] || fail "no function given"
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
"$objdump" -d -C --no-show-raw-insn "$library" >"$listing" || fail "$objdump cannot read $library"
failures=0
for function in "$@"; do
  # Each line: "LOOPS CROSSING DETAILS" for the function's code.
  result=$(awk -v name="$function" '
    function hex(digits,    i, n) {
      n = 0
      for (i = 1; i <= length(digits); i++) n = n * 16 + index("0123456789abcdef", substr(digits, i, 1)) - 1
      return n
    }
    /^[0-9a-f]+ <.*>:$/ {
      label = $0
      sub(/^[0-9a-f]+ </, "", label)
      sub(/>:$/, "", label)
      inside = index(label, name "(") == 1
      if (inside) found = 1
      next
    }
    inside && $1 ~ /^[0-9a-f]+:$/ {
      at = hex(substr($1, 1, length($1) - 1))
      count++
      address[count] = at
      leaves[count] = $2 == "jmp" || $2 ~ /^ret/
      if ($2 ~ /^j/ && $2 != "jmp" && $3 ~ /^[0-9a-f]+$/) target[count] = hex($3)
    }
    END {
      for (k = 1; k <= count; k++) {
        if (!(k in target) || target[k] >= address[k] || address[k] + 2 - target[k] > 64) continue
        # A loop runs straight from its head to its jump back: no unconditional jump between.
        straight = 1
        for (m = k - 1; m >= 1 && address[m] >= target[k]; m--) if (leaves[m]) straight = 0
        if (!straight) continue
        loops++
        end = address[k] + 2
        if (int(target[k] / 64) != int((end - 1) / 64)) {
          crossing++
          details = details sprintf(" %x-%x", target[k], end)
        }
      }
      printf "%d %d %d%s\n", found, loops, crossing, details
    }
  ' "$listing")
  read -r found loops crossing details <<<"$result"
  if [ "$found" != 1 ]; then
    echo "$function: not in $library" >&2
    failures=$((failures + 1))
  elif [ "$loops" = 0 ]; then
    echo "$function: no loop of at most 64 bytes" >&2
    failures=$((failures + 1))
  elif [ "$crossing" != 0 ]; then
    echo "$function: $crossing of its $loops short loops cross a 64-byte boundary:$details" >&2
    failures=$((failures + 1))
  else
    echo "$function: $loops short loops, each within one 64-byte block"
  fi
done
[ "$failures" = 0 ] || fail "$failures of $# functions"
