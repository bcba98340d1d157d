#!/usr/bin/env bash
# Usage: check_output_shape_checker.sh TESTS_DIR
# The output shape check (check_sortbench_output.sh) on saved runs: a complete run and an early-
# stopped one pass; a verdict that names the slower sort, an early stop whose totals differ by
# less than 15000 ms, a run that goes on past such a difference, and a cut-off run fail.
set -uo pipefail
tests=$1
data=$tests/data

. "$(dirname "$0")/lib.sh"

# swap_verdict FILE: the insert and replace verdict lines exchanged (code page 932 text around the
# ASCII names).
swap_verdict() {
  LC_ALL=C sed -e 's/PC\(.*\)insert/PC\1INSERT/; s/PC\(.*\)replace/PC\1insert/; s/PC\(.*\)INSERT/PC\1replace/' "$1"
}
full=$data/full_run.golden.txt
stopped=$data/early_stop_run.txt
swap_verdict "$full" >"$dir/full-wrong-verdict"
swap_verdict "$stopped" >"$dir/stopped-wrong-verdict"
# The early-stop lines right after the first table, whose totals differ by far less.
{ head -n 6 "$full"; tail -n 2 "$stopped"; } >"$dir/stopped-too-soon"
# The stopping data count's table, then the next data count instead of the early-stop lines.
{ head -n -2 "$stopped"; head -n 6 "$full"; } >"$dir/not-stopped"
head -n -1 "$full" >"$dir/cut-off"

# One case a line: expected result, file.
while read -r want file; do
  if bash "$tests/system/check_sortbench_output.sh" cat "$file" >"$dir/out" 2>&1; then got=pass; else got=fail; fi
  [ "$got" = "$want" ] || fail "${file##*/}: the check gave $got, expected $want: $(cat "$dir/out")"
done <<CASES
pass $full
pass $stopped
fail $dir/full-wrong-verdict
fail $dir/stopped-wrong-verdict
fail $dir/stopped-too-soon
fail $dir/not-stopped
fail $dir/cut-off
CASES
finish "output shape check: 7 saved runs judged as expected"
