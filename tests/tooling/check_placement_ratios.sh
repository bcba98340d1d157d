#!/usr/bin/env bash
# Usage: check_placement_ratios.sh SCRIPTS_DIR SUITE
# The suite's tag array placement: SORTBENCH_TAG_OFFSET is given in the JSON's context, and one
# that is not a multiple of 4 bytes below 64 stops the suite (status 2) before it times anything.
# placement-ratios.sh on the real suite, two rounds of one benchmark at two placements: each
# placement a column, its ratio to the same offset's, and compare.py's report after them.
set -uo pipefail
scripts=$1
suite=$2
. "$(dirname "$0")/lib.sh"
one=^insert_sort_straight/ascending/10000/

json=$(SORTBENCH_TAG_OFFSET=24 "$suite" --benchmark_filter="$one" --benchmark_min_time=0.001 \
  --benchmark_format=json 2>/dev/null)
grep -q '"tag_offset_bytes": "24"' <<<"$json" || fail "tag_offset_bytes not 24 in the context"
json=$("$suite" --benchmark_filter="$one" --benchmark_min_time=0.001 --benchmark_format=json \
  2>/dev/null)
grep -q '"tag_offset_bytes": "0"' <<<"$json" || fail "tag_offset_bytes not 0 by default"
for bad in 5 64 x12 -4; do
  SORTBENCH_TAG_OFFSET=$bad "$suite" --benchmark_filter="$one" >/dev/null 2>&1
  status=$?
  [ "$status" -eq 2 ] || fail "SORTBENCH_TAG_OFFSET=$bad: exit status $status, not 2"
done

succeeds env SORTBENCH_SUITE="$suite" bash "$scripts/placement-ratios.sh" 2 "$one" 48
grep -q "^benchmark | ./tag_offset_0 | ./tag_offset_48 | ./tag_offset_48 / ./tag_offset_0" \
  <<<"$out" || fail "no column per placement: $out"
grep -Eq "^insert_sort_straight/ascending/10000 \| [0-9.]+ \| [0-9.]+ \| [0-9.]+ \|" <<<"$out" ||
  fail "no ratio line for the benchmark: $out"
grep -q "compare.py" <<<"$out" || fail "compare.py's report missing: $out"

finish "placement checks passed"
