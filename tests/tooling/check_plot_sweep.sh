#!/usr/bin/env bash
# Usage: check_plot_sweep.sh SCRIPTS_DIR DATA_DIR
# Draws a tiny sweep CSV with plot-sweep.sh: a PNG per family, the ratios it drew (its TSV) taken
# from the right columns and rows (the sweep's speed-ups over the straight form timed beside each
# form, the fastest reference with its packing), "can't tell" and blank cells kept apart, columns
# added after the sweep's own read past; a file that is not the sweep's CSV is refused and draws
# nothing.
set -uo pipefail
scripts=$1
data=$2

. "$(dirname "$0")/lib.sh"

tiny="$data/sweep_tiny.csv"
if ! bash "$scripts/plot-sweep.sh" "$tiny" "$dir/maps" >"$dir/said" 2>"$dir/err"; then
  fail "plot-sweep.sh failed: $(cat "$dir/err")"
fi
for family in distinct_keys organ_pipe_offset; do
  is_png "$dir/maps/$family.png" || fail "no PNG for $family"
done
grep -qxF "wrote $dir/maps/distinct_keys.png: distinct_keys by k, 2 values x 2 sizes, forms straight avx2" \
  "$dir/said" || fail "plot-sweep.sh said: $(cat "$dir/said")"

# cell FAMILY LINE: the family's TSV holds LINE (form, value, records, replace/insert, can't tell,
# insert and replace speed-ups over straight, insert and replace over the fastest reference, which
# reference that is).
cell() {
  grep -qxP "$2" "$dir/maps/$1.tsv" 2>/dev/null || fail "$1: no line $2 in: $(cat "$dir/maps/$1.tsv" 2>&1)"
}
# The straight form of k=2 at 10000 records takes 2 and 20 ms, avx2 0.5 and 40: avx2's speed-ups
# 4 and 0.5; the fastest reference std::sort's 0.2 ms (no vqsort, no packing timed).
cell distinct_keys 'straight\t2\t10000\t10\tno\t\t\t10\t100\tstd_sort'
cell distinct_keys 'avx2\t2\t10000\t80\tno\t4\t0.5\t2.5\t200\tstd_sort'
# At 20000 records the straight sorts timed beside avx2 make its insert sort 3.9 times as fast,
# although the straight form's own row (8 ms against avx2's 2) would say 4.
cell distinct_keys 'avx2\t2\t20000\t50\tno\t3.9\t0.8\t5\t250\tstd_sort'
# k=256: vqsort's 0.1 ms with 0.1 ms of packing is the fastest reference, 0.2 ms.
cell distinct_keys 'avx2\t256\t10000\t2\tno\t4\t4\t5\t10\tvqsort'
# A "can't tell" cell, and a cell whose insert sort was not timed.
cell distinct_keys 'straight\t256\t20000\t1.062\tyes\t\t\t40\t42.5\tvqsort'
cell distinct_keys 'avx2\t256\t20000\t\tno\t\t5.67\t\t7.5\tvqsort'
# Negative parameter values in their numeric order.
grep -P '^straight\t' "$dir/maps/organ_pipe_offset.tsv" | cut -f2 | tr '\n' ' ' | grep -qx -- '-16 -1 1 ' ||
  fail "organ_pipe_offset's values not in numeric order: $(cat "$dir/maps/organ_pipe_offset.tsv")"

# Columns added after the sweep's own change nothing.
awk -F, -v OFS=, '{ print $0, (NR == 1 ? "insert_straight_ms" : "1.5") }' "$tiny" >"$dir/wider.csv"
if bash "$scripts/plot-sweep.sh" "$dir/wider.csv" "$dir/wider" >/dev/null 2>"$dir/err"; then
  cmp -s "$dir/maps/distinct_keys.tsv" "$dir/wider/distinct_keys.tsv" ||
    fail "an added column changed the maps: $(diff "$dir/maps/distinct_keys.tsv" "$dir/wider/distinct_keys.tsv")"
else
  fail "plot-sweep.sh refused a column added after the sweep's own: $(cat "$dir/err")"
fi

# not_drawn NAME FILE REASON: plot-sweep.sh fails on FILE, says REASON, and draws nothing.
not_drawn() {
  refused "plot-sweep.sh on $1" bash "$scripts/plot-sweep.sh" "$2" "$dir/$1"
  grep -q "$3" "$dir/err" || fail "the error for $1: $(cat "$dir/err")"
  ! ls "$dir/$1"/*.png >/dev/null 2>&1 || fail "plot-sweep.sh drew $1"
}
tail -n +2 "$tiny" >"$dir/no_header.csv"
not_drawn no_header "$dir/no_header.csv" "not the sweep's CSV"
sed '1s/,vqsort_ms,/,hwy_ms,/' "$tiny" >"$dir/renamed.csv"
not_drawn renamed "$dir/renamed.csv" "not the sweep's CSV"
: >"$dir/empty.csv"
not_drawn empty "$dir/empty.csv" "not the sweep's CSV"
sed "2s/insert faster/insert wins/" "$tiny" >"$dir/verdict.csv"
not_drawn verdict "$dir/verdict.csv" "verdict 'insert wins'"
sed "2s/,4,3.9,/,four,3.9,/" "$tiny" >"$dir/time.csv"
not_drawn time "$dir/time.csv" "'four' is not a number"
not_drawn json "$data/benchmarks_two_patterns.json" "not the sweep's CSV"

finish "plot-sweep.sh: all checks passed"
