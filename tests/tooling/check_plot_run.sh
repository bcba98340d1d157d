#!/usr/bin/env bash
# Usage: check_plot_run.sh SCRIPTS_DIR DATA_DIR
# Draws saved runs with plot-run.sh: a complete run and an early-stopped one together, each alone,
# a run cut off mid-way and a run converted to UTF-8 must give a PNG and the right summary of each
# file; files that are not runs must give an error and leave an existing OUT.png as it was.
set -uo pipefail
scripts=$1
data=$2

. "$(dirname "$0")/lib.sh"

# draws WANT_SUMMARY... -- RUN...: plot-run.sh succeeds, writes a PNG and prints each summary line.
draws() {
  local wants=()
  while [ "$1" != "--" ]; do
    wants+=("$1")
    shift
  done
  shift
  rm -f "$dir/out.png"
  if ! bash "$scripts/plot-run.sh" "$dir/out.png" "$@" 2>"$dir/err"; then
    fail "plot-run.sh $* failed: $(cat "$dir/err")"
    return
  fi
  is_png "$dir/out.png" || fail "plot-run.sh $* wrote no PNG"
  for want in "${wants[@]}"; do
    grep -qxF "$want" "$dir/err" || fail "plot-run.sh $*: no line \"$want\" in: $(cat "$dir/err")"
  done
}

full="full_run.golden.txt: 10 data counts up to 100000; replace sort faster on this machine"
early="early_stop_run.txt: 5 data counts up to 50000; stopped at 50000 records, the two over 15000 ms apart: replace sort faster"
draws "$full" "$early" -- "$data/full_run.golden.txt" "$data/early_stop_run.txt"
draws "$early" -- "$data/early_stop_run.txt"

# Cut off in the third data count: the second table is the last complete one.
head -n 16 "$data/full_run.golden.txt" >"$dir/cut.txt"
draws "cut.txt: 2 data counts up to 20000; run incomplete, last data count 20000" -- "$dir/cut.txt"

# Converted to UTF-8 and with Windows line ends, as a user may have saved it; the insert verdict.
iconv -f CP932 -t UTF-8 "$data/full_run.golden.txt" | sed '$ s/replace/insert/; s/$/\r/' >"$dir/utf8.txt"
draws "utf8.txt: 10 data counts up to 100000; insert sort faster on this machine" -- "$dir/utf8.txt"

# Not runs: an empty file, prose, headings without a table, a missing file. OUT.png keeps its old
# contents and nothing half-written is left beside it.
: >"$dir/empty.txt"
printf 'some notes\nabout a run\n' >"$dir/notes.txt"
head -n 4 "$data/full_run.golden.txt" >"$dir/headings.txt"
for bad in empty.txt notes.txt headings.txt missing.txt; do
  echo "previous picture" >"$dir/out.png"
  refused "$bad among the runs" \
    bash "$scripts/plot-run.sh" "$dir/out.png" "$data/full_run.golden.txt" "$dir/$bad"
  grep -q "$bad" "$dir/err" || fail "the error for $bad does not name it: $(cat "$dir/err")"
  [ "$(cat "$dir/out.png")" = "previous picture" ] || fail "out.png changed after $bad"
  leftovers=$(find "$dir" -name 'out.png?*')
  [ -z "$leftovers" ] || fail "left behind after $bad: $leftovers"
done

finish "plot-run.sh: all cases passed"
