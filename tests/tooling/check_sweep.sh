#!/usr/bin/env bash
# Usage: check_sweep.sh SCRIPTS_DIR SWEEP_CELLS REPLACE_WORK
# The sweep's tables from planted runs (medians, intervals, verdicts, ratios, efficiencies, the
# reference columns), its refusals, and the whole command (scripts/sweep.sh) on a tiny grid with the
# given sweep_cells: the tables' shape, every row's verdict against its intervals, the run's
# context, and the cells a time limit leaves out; the sorts' operations counted on real cells
# against their closed forms and replace_work's counts; the lines command on planted tables.
set -uo pipefail
scripts=$1
program=$2
replace_work=$3

. "$(dirname "$0")/lib.sh"

header="family,parameter,value,records,form,insert_ms,insert_low_ms,insert_high_ms,replace_ms,\
replace_low_ms,replace_high_ms,verdict,insert_vs_straight,replace_vs_straight,insert_floor_ms,\
replace_floor_ms,insert_efficiency,replace_efficiency,std_stable_sort_ms,std_sort_ms,vqsort_ms,\
pack_unpack_ms"

# Planted runs: three cells; in the first the insertion sort is faster beyond doubt, in the
# second the replace sort, in the third the intervals overlap. The straight run has no vqsort.
cat >"$dir/straight.json" <<'JSON'
{"form": "straight", "seed": "7", "c_library_copy_features": "AVX2=1", "floor_scan": "avx512",
 "vqsort_built": false, "repetitions": 3, "families": [{"name": "distinct_keys"}], "stopped": [],
 "cells": [
  {"recipe": "distinct_keys:k=2:records=100:seed=7", "family": "distinct_keys", "parameter": "k",
   "value": 2, "records": 100, "replace_moves": 4, "replace_stretch_positions": 80,
   "insert_shifted_records": 396,
   "ms": {"insert": [3, 1, 2], "replace": [10, 12, 11], "insert_floor": [0.5, 0.5, 0.5],
          "replace_floor": [1, 1, 1], "std_stable_sort": [0.2, 0.4, 0.3],
          "std_sort": [0.1, 0.1, 0.1], "pack_unpack": [0.01, 0.03, 0.02]}},
  {"recipe": "zipf_keys:s=0.5:records=100:seed=7", "family": "zipf_keys", "parameter": "s",
   "value": 0.5, "records": 100, "replace_moves": 10, "replace_stretch_positions": 160,
   "insert_shifted_records": 99,
   "ms": {"insert": [20, 21, 22], "replace": [4, 5, 6], "insert_floor": [1, 1, 1],
          "replace_floor": [2, 2, 2], "std_stable_sort": [1, 1, 1], "std_sort": [1, 1, 1],
          "pack_unpack": [0.1, 0.1, 0.1]}},
  {"recipe": "distinct_keys:k=2:records=200:seed=7", "family": "distinct_keys",
   "parameter": "k", "value": 2, "records": 200, "replace_moves": 2,
   "replace_stretch_positions": 31, "insert_shifted_records": 0,
   "ms": {"insert": [5, 7, 9], "replace": [8, 6, 10], "insert_floor": [1, 1, 1],
          "replace_floor": [1, 1, 1], "std_stable_sort": [1, 1, 1], "std_sort": [1, 1, 1],
          "pack_unpack": [0.1, 0.1, 0.1]}}]}
JSON
cat >"$dir/avx2.json" <<'JSON'
{"form": "avx2", "seed": "7", "c_library_copy_features": "AVX512F=0", "floor_scan": "avx2",
 "vqsort_built": false, "repetitions": 3, "families": [], "stopped": [],
 "cells": [
  {"recipe": "distinct_keys:k=2:records=100:seed=7", "family": "distinct_keys", "parameter": "k",
   "value": 2, "records": 100,
   "ms": {"insert": [0.5, 0.25, 1], "insert_straight": [2, 2.5, 1.5], "replace": [4, 5, 3],
          "replace_straight": [12, 8, 10], "insert_floor": [0.25, 0.25, 0.25],
          "replace_floor": [2, 2, 2]}},
  {"recipe": "zipf_keys:s=0.5:records=100:seed=7", "family": "zipf_keys", "parameter": "s",
   "value": 0.5, "records": 100,
   "ms": {"insert": [4, 4, 4], "insert_straight": [20, 20, 20], "replace": [5, 5, 5],
          "replace_straight": [5, 5, 5], "insert_floor": [1, 1, 1], "replace_floor": [4, 4, 4]}},
  {"recipe": "distinct_keys:k=2:records=200:seed=7", "family": "distinct_keys",
   "parameter": "k", "value": 2, "records": 200,
   "ms": {"insert": [1, 1, 1], "insert_straight": [1, 1, 1], "replace": [1, 1, 1],
          "replace_straight": [1, 1, 1], "insert_floor": [1, 1, 1],
          "replace_floor": [1, 1, 1]}}]}
JSON

mkdir "$dir/planted"
if ! /usr/bin/python3 "$scripts/sweep.py" tables --out-dir "$dir/planted" --grid planted \
  "$dir/straight.json" "$dir/avx2.json" 2>"$dir/planted.err"; then
  fail "tables from planted runs: $(cat "$dir/planted.err")"
fi
csv=$dir/planted/sweep.csv
[ "$(head -1 "$csv" | cut -d, -f1-22)" = "$header" ] || fail "header: $(head -1 "$csv")"
expect_row() {
  has_line "the planted tables" "$1" "$(cat "$csv")"
}
# Straight rows: ratios 1, no efficiency, the straight medians repeated at the end; the reference
# columns' medians on every row of the cell, vqsort blank where it was not built. The mean stretch
# (positions per move) and the mean shift (records per insertion, over records - 1 insertions) are
# the straight run's counts on every row of the cell.
expect_row "distinct_keys,k,2,100,straight,2.000000,1.000000,3.000000,11.000000,10.000000,12.000000,insert faster,\
1.000,1.000,0.500000,1.000000,,,0.300000,0.100000,,0.020000,2.000000,11.000000,4,20.000,4.000"
expect_row "distinct_keys,k,2,100,avx2,0.500000,0.250000,1.000000,4.000000,3.000000,5.000000,insert faster,\
4.000,2.500,0.250000,2.000000,0.500,0.500,0.300000,0.100000,,0.020000,2.000000,10.000000,,20.000,4.000"
expect_row "zipf_keys,s,0.5,100,straight,21.000000,20.000000,22.000000,5.000000,4.000000,6.000000,replace faster,\
1.000,1.000,1.000000,2.000000,,,1.000000,1.000000,,0.100000,21.000000,5.000000,10,16.000,1.000"
expect_row "zipf_keys,s,0.5,100,avx2,4.000000,4.000000,4.000000,5.000000,5.000000,5.000000,insert faster,\
5.000,1.000,1.000000,4.000000,0.250,0.800,1.000000,1.000000,,0.100000,20.000000,5.000000,,16.000,1.000"
expect_row "distinct_keys,k,2,200,straight,7.000000,5.000000,9.000000,8.000000,6.000000,10.000000,can't tell,\
1.000,1.000,1.000000,1.000000,,,1.000000,1.000000,,0.100000,7.000000,8.000000,2,15.500,0.000"
# Equal intervals that touch are no verdict either.
expect_row "distinct_keys,k,2,200,avx2,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,can't tell,\
1.000,1.000,1.000000,1.000000,1.000,1.000,1.000000,1.000000,,0.100000,1.000000,1.000000,,15.500,0.000"
[ "$(wc -l <"$csv")" -eq 7 ] || fail "not one row per cell and form: $(cat "$csv")"
/usr/bin/python3 - "$dir/planted/sweep.json" <<'PY' || fail "planted sweep.json"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["context"]["seed"] == "7" and d["context"]["forms"]["avx2"]["floor_scan"] == "avx2", d
assert len(d["cells"]) == 6 and d["cells"][1]["replace_efficiency"] == 0.5, d["cells"][1]
assert d["cells"][0]["vqsort_ms"] is None and d["cells"][0]["insert_efficiency"] is None
PY

# The summary of the planted tables: per family and form each sort's worst cell, marked where it is
# below 1.2 times its straight form or 0.6 of its floor, and the rows below either line.
summary=$(/usr/bin/python3 "$scripts/sweep.py" summary "$dir/planted/sweep.json" --all 2>&1) ||
  fail "summary: $summary"
expect_line() {
  has_line "the summary" "$1" "$summary"
}
expect_line "| distinct_keys | avx2 | insert | 1.00 **below** (k=2, 200) | 0.50 **below** (k=2, 100) |"
expect_line "| distinct_keys | avx2 | replace | 1.00 **below** (k=2, 200) | 0.50 **below** (k=2, 100) |"
expect_line "| zipf_keys | avx2 | insert | 5.00 (s=0.5, 100) | 0.25 **below** (s=0.5, 100) |"
expect_line "| zipf_keys | avx2 | replace | 1.00 **below** (s=0.5, 100) | 0.80 (s=0.5, 100) |"
expect_line "3 of 3 vector-form rows below 1.2x straight or 0.6 of the floor"
expect_line "- zipf_keys:s=0.5:records=100:seed=7 avx2: insert 0.25 of floor; replace 1.00x straight"
# A sort whose straight form takes less than the given time is left out: at 6 ms only the zipf
# cell's insertion sort (20 ms straight) and the first cell's replace sort (10 ms) remain.
summary=$(/usr/bin/python3 "$scripts/sweep.py" summary "$dir/planted/sweep.json" --min-straight-ms 6 \
  --all 2>&1) || fail "summary with a least time: $summary"
expect_line "| zipf_keys | avx2 | insert | 5.00 (s=0.5, 100) | 0.25 **below** (s=0.5, 100) |"
expect_line "| distinct_keys | avx2 | replace | 2.50 (k=2, 100) | 0.50 **below** (k=2, 100) |"
grep -q "| zipf_keys | avx2 | replace" <<<"$summary" && fail "a fast straight sort kept: $summary"
expect_line "2 of 3 vector-form rows below 1.2x straight or 0.6 of the floor (sorts whose straight \
form takes 6.0 ms or more)"

# The lines: a third planted form beside the two above. Where the lines' conditions fall: the
# first cell has a mean stretch of 20 and a mean shift of 4 (both lines apply), the second a
# stretch of 16 (the stretch line applies) and a shift of 1, the third a stretch of 15.5 and a
# shift of 0 (neither); its avx512 insertion sort's straight form takes 0.05 ms.
cat >"$dir/avx512.json" <<'JSON'
{"form": "avx512", "seed": "7", "c_library_copy_features": "", "floor_scan": "avx512",
 "vqsort_built": false, "repetitions": 3, "families": [], "stopped": [],
 "cells": [
  {"recipe": "distinct_keys:k=2:records=100:seed=7", "family": "distinct_keys", "parameter": "k",
   "value": 2, "records": 100,
   "ms": {"insert": [1, 1, 1], "insert_straight": [0.9, 0.9, 0.9], "replace": [5, 5, 5],
          "replace_straight": [9, 9, 9], "insert_floor": [0.95, 0.95, 0.95],
          "replace_floor": [2, 2, 2]}},
  {"recipe": "zipf_keys:s=0.5:records=100:seed=7", "family": "zipf_keys", "parameter": "s",
   "value": 0.5, "records": 100,
   "ms": {"insert": [2, 2, 2], "insert_straight": [20, 20, 20], "replace": [2.5, 2.5, 2.5],
          "replace_straight": [5, 5, 5], "insert_floor": [1, 1, 1], "replace_floor": [4, 4, 4]}},
  {"recipe": "distinct_keys:k=2:records=200:seed=7", "family": "distinct_keys",
   "parameter": "k", "value": 2, "records": 200,
   "ms": {"insert": [0.1, 0.1, 0.1], "insert_straight": [0.05, 0.05, 0.05],
          "replace": [1, 1, 1], "replace_straight": [1.5, 1.5, 1.5],
          "insert_floor": [0.1, 0.1, 0.1], "replace_floor": [1, 1, 1]}}]}
JSON
mkdir "$dir/lines"
if ! /usr/bin/python3 "$scripts/sweep.py" tables --out-dir "$dir/lines" --grid planted \
  "$dir/straight.json" "$dir/avx2.json" "$dir/avx512.json" 2>"$dir/lines.err"; then
  fail "tables from three planted runs: $(cat "$dir/lines.err")"
fi
lines=$(/usr/bin/python3 "$scripts/sweep.py" lines "$dir/lines/sweep.json" --all 2>&1) ||
  fail "lines: $lines"
expect_lines_row() {
  grep -qxF -- "$1" <<<"$lines" || fail "no line $1 in: $lines"
}
# Per line and form: the cells checked, those below, the worst below of each family (the worst
# first). Values on a line hold it (2.0 on the 2x line, 1.0 on the 1x line).
expect_lines_row "| replace 1.2x straight | avx2 | 3 | 2 | zipf_keys s=0.5, 100: 1.000; distinct_keys k=2, 200: 1.000 |"
expect_lines_row "| replace 1.2x straight | avx512 | 3 | 0 |  |"
expect_lines_row "| replace 2x straight where the mean stretch is 16 or more | avx2 | 2 | 1 | zipf_keys s=0.5, 100: 1.000 |"
expect_lines_row "| replace 2x straight where the mean stretch is 16 or more | avx512 | 2 | 1 | distinct_keys k=2, 100: 1.800 |"
expect_lines_row "| insert 1x straight | avx2 | 3 | 0 |  |"
expect_lines_row "| insert 1x straight | avx512 | 2 | 1 | distinct_keys k=2, 100: 0.900 |"
expect_lines_row "| insert 0.9 of floor where the mean shift is 4 or more | avx2 | 1 | 1 | distinct_keys k=2, 100: 0.500 |"
expect_lines_row "| insert 0.9 of floor where the mean shift is 4 or more | avx512 | 1 | 0 |  |"
expect_lines_row "6 cells below a line"
expect_lines_row "- replace 2x straight where the mean stretch is 16 or more: zipf_keys:s=0.5:records=100:seed=7 avx2: 1.000, replace_mean_stretch 16.00"
expect_lines_row "- insert 1x straight: distinct_keys:k=2:records=100:seed=7 avx512: 0.900"
# Without the least straight time the fast cell counts, and is its family's worst.
lines=$(/usr/bin/python3 "$scripts/sweep.py" lines "$dir/lines/sweep.json" --min-straight-ms 0 2>&1) ||
  fail "lines with no least time: $lines"
expect_lines_row "| insert 1x straight | avx512 | 3 | 2 | distinct_keys k=2, 200: 0.500 |"
expect_lines_row "7 cells below a line"
# A sweep from before the counts: the conditional lines cannot be checked, and say so.
/usr/bin/python3 - "$dir/lines/sweep.json" "$dir/uncounted.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
for cell in d["cells"]:
    del cell["replace_mean_stretch"], cell["insert_mean_shift"]
json.dump(d, open(sys.argv[2], "w"))
PY
if lines=$(/usr/bin/python3 "$scripts/sweep.py" lines "$dir/uncounted.json" 2>&1); then
  fail "lines of a sweep without the counts, yet a success: $lines"
fi
grep -q "no replace_mean_stretch" <<<"$lines" || fail "the missing counts not named: $lines"

# Refusals: a vector run that lacks a cell, and runs that do not start with the straight form's.
/usr/bin/python3 - "$dir/avx2.json" "$dir/short.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
d["cells"].pop()
json.dump(d, open(sys.argv[2], "w"))
PY
refused "a vector run without every cell" /usr/bin/python3 "$scripts/sweep.py" tables \
  --out-dir "$dir/planted" --grid planted "$dir/straight.json" "$dir/short.json"
refused "the straight run not first" /usr/bin/python3 "$scripts/sweep.py" tables \
  --out-dir "$dir/planted" --grid planted "$dir/avx2.json" "$dir/straight.json"

# The whole command on a tiny grid.
if ! SORTBENCH_SWEEP_CELLS=$program bash "$scripts/sweep.sh" quick "$dir/tiny" \
  --families=organ_pipe_offset,displaced --records=300,600 --repetitions=3 \
  >"$dir/tiny.out" 2>&1; then
  fail "sweep.sh on a tiny grid: $(cat "$dir/tiny.out")"
fi
forms=$("$program" --forms | tr '\n' ' ')
/usr/bin/python3 - "$dir/tiny" "$forms" "$header" <<'PY' || fail "the tiny sweep's tables"
import csv, json, sys
out, forms, header = sys.argv[1], sys.argv[2].split(), sys.argv[3]
rows = list(csv.DictReader(open(out + "/sweep.csv")))
assert open(out + "/sweep.csv").readline().startswith(header + ","), "header"
# organ_pipe_offset 0, 1, 16 and displaced 0.1, 2, 20, each at 300 and 600 records.
assert len(rows) == 12 * len(forms), len(rows)
assert [r["form"] for r in rows[:len(forms)]] == forms, forms
d = json.load(open(out + "/sweep.json"))
for r, cell in zip(rows, d["cells"]):
    i = [cell[c] for c in ("insert_low_ms", "insert_ms", "insert_high_ms")]
    p = [cell[c] for c in ("replace_low_ms", "replace_ms", "replace_high_ms")]
    assert i == sorted(i) and p == sorted(p) and i[0] > 0 and p[0] > 0, cell
    expected = ("insert faster" if i[2] < p[0] else "replace faster" if p[2] < i[0]
                else "can't tell")
    assert r["verdict"] == cell["verdict"] == expected, cell
    assert abs(float(r["insert_ms"]) - cell["insert_ms"]) <= 5e-7, (r, cell)
    straight = r["form"] == "straight"
    assert (r["insert_efficiency"] == "") == straight, r
    assert not straight or r["insert_vs_straight"] == r["replace_vs_straight"] == "1.000", r
    for c in ("insert_floor_ms", "replace_floor_ms", "std_stable_sort_ms", "std_sort_ms",
              "pack_unpack_ms"):
        assert float(r[c]) > 0, (c, r)
c = d["context"]
assert c["cpu"] and c["seed"] and c["grid"] == "quick" and c["records"] == [300, 600], c
assert sorted(c["forms"]) == sorted(forms), c["forms"]
families = {f["name"]: f for f in c["families"]}
assert families["organ_pipe_offset"]["parameter"] == "offset", families
assert 1 in families["organ_pipe_offset"]["quick_grid"], families
assert len(d["cells"]) == len(rows) and d["cells"][0]["recipe"].startswith("organ_pipe_offset:")
for cell in d["cells"]:
    for sort in ("insert", "replace"):
        ratio = cell[sort + "_straight_ms"] / cell[sort + "_ms"]
        assert abs(cell[sort + "_vs_straight"] - ratio) < 1e-9 * ratio, cell
PY

# The sizes of the sorts' operations on real cells. The insertion sort's shifts in closed form:
# descending distinct keys shift i records at the i-th insertion (mean n / 2 over n - 1); the organ
# pipe at 600 records (keys 0..299 up, then 299..0) shifts 2j at its j-th descending record; sorted
# stairs shift nothing and make no move. The replace sort's moves and stretches as replace_work
# counts them on the suite's patterns that are these cells (descending: descending_runs r = 1,
# organ_pipe: organ_pipe_offset 0, sawtooth: ascending_runs r = 8).
if ! SORTBENCH_SWEEP_CELLS=$program bash "$scripts/sweep.sh" quick "$dir/counts" \
  --families=descending_runs,ascending_runs,organ_pipe_offset,stairs_up --records=600 \
  --repetitions=1 >"$dir/counts.out" 2>&1; then
  fail "sweep.sh for the counts: $(cat "$dir/counts.out")"
fi
if ! "$replace_work" 600 >"$dir/work.txt" 2>&1; then
  fail "replace_work: $(cat "$dir/work.txt")"
fi
/usr/bin/python3 - "$dir/counts/sweep.json" "$dir/work.txt" <<'PY' || fail "the sorts' operations counted"
import json, sys
cells = json.load(open(sys.argv[1]))["cells"]
work = {}
for line in open(sys.argv[2]).read().splitlines()[2:]:
    f = line.split()
    work[f[0]] = (int(f[3]), int(f[4]))  # moves, stretch positions
by_recipe = {}
for c in cells:
    by_recipe.setdefault(c["recipe"].split(":records=")[0], []).append(c)
def one(name):
    rows = by_recipe[name]
    assert len({(r["replace_moves"], r["replace_mean_stretch"], r["insert_mean_shift"])
                for r in rows}) == 1, rows  # every form's row gives the straight run's counts
    return rows[0]
def same_work(name, pattern):
    r = one(name)
    moves, positions = work[pattern]
    assert moves > 0 and r["replace_moves"] == moves, (r, work[pattern])
    assert abs(r["replace_mean_stretch"] * moves - positions) < 1e-6 * positions, (r, positions)
    return r
assert same_work("descending_runs:r=1", "descending")["insert_mean_shift"] == 300, by_recipe
r = same_work("organ_pipe_offset:offset=0", "organ_pipe")
assert abs(r["insert_mean_shift"] - 89700 / 599) < 1e-9, r
same_work("ascending_runs:r=8", "sawtooth")
stairs = [name for name in by_recipe if name.startswith("stairs_up:")]
assert len(stairs) == 3, by_recipe.keys()
for name in stairs:
    r = one(name)
    assert r["insert_mean_shift"] == 0 and r["replace_moves"] == 0, r
    assert r["replace_mean_stretch"] is None, r
PY

# A limit no larger size can meet (and one run at a time, unpinned): each family and value stops
# after its smallest size, and the cells left out are listed.
if ! SORTBENCH_SWEEP_CELLS=$program bash "$scripts/sweep.sh" quick "$dir/limited" \
  --families=displaced --records=300,600,1200 --repetitions=1 --limit-ms=0.000001 --jobs=1 \
  >"$dir/limited.out" 2>&1; then
  fail "sweep.sh with a time limit: $(cat "$dir/limited.out")"
fi
/usr/bin/python3 - "$dir/limited" <<'PY' || fail "the cells a time limit leaves out"
import csv, json, sys
rows = list(csv.DictReader(open(sys.argv[1] + "/sweep.csv")))
assert {r["records"] for r in rows} == {"300"}, rows
stopped = json.load(open(sys.argv[1] + "/sweep.json"))["context"]["stopped"]
assert sorted((s["value"], s["records"]) for s in stopped) == sorted(
    (v, n) for v in (0.1, 2, 20) for n in (600, 1200)), stopped
PY

# A cell whose replace sort makes more moves than sweep_cells records for the floor has no replace
# floor, on every form's row; a cell within the limit keeps it. At 300 records, p = 0.1 swaps no
# record (no move), p = 2 three pairs.
if ! SORTBENCH_SWEEP_CELLS=$program bash "$scripts/sweep.sh" quick "$dir/moves" \
  --families=displaced --records=300 --repetitions=1 --most-recorded-moves=0 \
  >"$dir/moves.out" 2>&1; then
  fail "sweep.sh with a limit of moves: $(cat "$dir/moves.out")"
fi
/usr/bin/python3 - "$dir/moves" <<'PY' || fail "the replace floor left out above the limit of moves"
import csv, sys
rows = list(csv.DictReader(open(sys.argv[1] + "/sweep.csv")))
assert len(rows) > 3, rows
for r in rows:
    moved = int(r["replace_moves"]) > 0
    assert moved == (r["value"] != "0.1"), r
    assert (r["replace_floor_ms"] == "") == moved and r["insert_floor_ms"] != "", r
    assert r["form"] == "straight" or (r["replace_efficiency"] == "") == moved, r
PY

# A run that fails stops the sweep: no run starts after it, and no tables are written. A stand-in
# whose straight runs fail, one job at a time: the first family's run is the only one.
cat >"$dir/failing" <<STANDIN
#!/usr/bin/env bash
case "\$1" in
  --forms) printf 'straight\nsse2\n'; exit 0 ;;
  --list-families) printf 'a\nb\nc\n'; exit 0 ;;
esac
echo "\$*" >>"$dir/failing.calls"
exit 3
STANDIN
chmod +x "$dir/failing"
if SORTBENCH_SWEEP_CELLS=$dir/failing bash "$scripts/sweep.sh" quick "$dir/failed" --jobs=1 \
  >"$dir/failed.out" 2>&1; then
  fail "a failing run, yet a success"
fi
[ "$(wc -l <"$dir/failing.calls")" -eq 1 ] || fail "runs after a failure: $(cat "$dir/failing.calls")"
grep -q "exit status 3" "$dir/failed.out" || fail "the failure not reported: $(cat "$dir/failed.out")"
[ -e "$dir/failed/sweep.csv" ] && fail "tables written after a failure"
# Two at a time: the first family's run fails only once the second's has started (it waits on a
# fifo the second writes), so exactly those two start and the third never does, however the two
# threads are scheduled.
if [ "$(nproc)" -ge 2 ]; then
  rm -f "$dir/failing.calls"
  mkfifo "$dir/second.started"
  cat >"$dir/failing2" <<STANDIN
#!/usr/bin/env bash
case "\$1" in
  --forms) printf 'straight\nsse2\n'; exit 0 ;;
  --list-families) printf 'a\nb\nc\n'; exit 0 ;;
esac
echo "\$*" >>"$dir/failing.calls"
case "\$*" in
  *--families=a\ *) timeout 60 cat "$dir/second.started" >/dev/null ;;
  *) timeout 60 sh -c 'echo started >"\$0"' "$dir/second.started" ;;
esac
exit 3
STANDIN
  chmod +x "$dir/failing2"
  if SORTBENCH_SWEEP_CELLS=$dir/failing2 bash "$scripts/sweep.sh" quick "$dir/failed2" --jobs=2 \
    >"$dir/failed2.out" 2>&1; then
    fail "a failing run two at a time, yet a success"
  fi
  [ "$(wc -l <"$dir/failing.calls")" -eq 2 ] ||
    fail "runs after a failure, two at a time: $(cat "$dir/failing.calls")"
fi

# A family the program does not know stops the sweep.
refused "an unknown family" env SORTBENCH_SWEEP_CELLS="$program" \
  bash "$scripts/sweep.sh" quick "$dir/unknown" --families=no_such_family

finish "sweep: all checks passed"
