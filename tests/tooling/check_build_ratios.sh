#!/usr/bin/env bash
# Usage: check_build_ratios.sh SCRIPTS_DIR
# Gives build-ratios.py the tables of three rounds of the four builds: per sort and data count it
# must print each build's median time and each ratio as the median of the rounds' own ratios (not
# the ratio of the medians); a build missing from a count prints "-"; no table is an error.
set -uo pipefail
scripts=$1

. "$(dirname "$0")/lib.sh"

# Round by round: linux-x64 insert 10, 20, 30 and windows-x86 insert 12, 22, 60 at 10000, whose
# ratios 1.2, 1.1, 2.0 have the median 1.2, while the medians' ratio would be 22 / 20 = 1.1.
cat >"$dir/tables.txt" <<'TABLES'
1 linux-x64 10000 10 4
1 linux-x86 10000 11 5
1 windows-x64 10000 10 4
1 windows-x86 10000 12 5
2 linux-x64 10000 20 4
2 linux-x86 10000 21 5
2 windows-x64 10000 20 4
2 windows-x86 10000 22 5
3 linux-x64 10000 30 4
3 linux-x86 10000 31 6
3 windows-x64 10000 30 4
3 windows-x86 10000 60 6
1 linux-x64 20000 40 8
TABLES
succeeds /usr/bin/python3 "$scripts/build-ratios.py" "$dir/tables.txt"
row=$(awk '/^insert sort/ { on = 1 } on && $1 == 10000 { print; exit }' <<<"$out")
read -r -a got <<<"$row"
expected=(10000 20.00 21.00 20.00 22.00 1.200 1.000 1.200 1.050)
[ "${got[*]}" = "${expected[*]}" ] || fail "insert at 10000: '${got[*]}', expected '${expected[*]}'"
row=$(awk '/^replace sort/ { on = 1 } on && $1 == 10000 { print; exit }' <<<"$out")
read -r -a got <<<"$row"
expected=(10000 4.00 5.00 4.00 5.00 1.250 1.000 1.250 1.250)
[ "${got[*]}" = "${expected[*]}" ] || fail "replace at 10000: '${got[*]}', expected '${expected[*]}'"
row=$(awk '/^insert sort/ { on = 1 } on && $1 == 20000 { print; exit }' <<<"$out")
read -r -a got <<<"$row"
expected=(20000 40.00 - - - - - - -)
[ "${got[*]}" = "${expected[*]}" ] || fail "insert at 20000: '${got[*]}', expected '${expected[*]}'"

: >"$dir/empty.txt"
refused "no table" /usr/bin/python3 "$scripts/build-ratios.py" "$dir/empty.txt"

finish "build-ratios.py: all checks passed"
