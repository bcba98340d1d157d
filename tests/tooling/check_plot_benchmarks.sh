#!/usr/bin/env bash
# Usage: check_plot_benchmarks.sh SCRIPTS_DIR DATA_DIR
# Draws saved suite results with plot-benchmarks.sh: one panel per input pattern, from single runs
# or from medians alone, and one panel for names without a pattern; a file without runs is an
# error.
set -uo pipefail
scripts=$1
data=$2

. "$(dirname "$0")/lib.sh"

# draws JSON WANT_LINE: plot-benchmarks.sh succeeds, writes a PNG and says WANT_LINE.
draws() {
  rm -f "$dir/out.png"
  if ! bash "$scripts/plot-benchmarks.sh" "$1" "$dir/out.png" >"$dir/said" 2>"$dir/err"; then
    fail "plot-benchmarks.sh $1 failed: $(cat "$dir/err")"
    return
  fi
  is_png "$dir/out.png" || fail "plot-benchmarks.sh $1 wrote no PNG"
  grep -qxF "wrote $dir/out.png: $2" "$dir/said" || fail "plot-benchmarks.sh $1 said: $(cat "$dir/said")"
}

two="$data/benchmarks_two_patterns.json"
draws "$two" "2 panels (program_data 2_keys), 3 sorts"

# Aggregates only, as --benchmark_report_aggregates_only writes them: drawn from the medians.
sed 's/"run_type": "iteration",/"run_type": "aggregate", "aggregate_name": "median",/' "$two" \
  >"$dir/medians.json"
draws "$dir/medians.json" "2 panels (program_data 2_keys), 3 sorts"

# Names without a pattern, as the suite wrote them before it had patterns: one panel.
sed 's#/program_data/#/#; s#/2_keys/#/#' "$two" >"$dir/no_patterns.json"
draws "$dir/no_patterns.json" "1 panels (all), 3 sorts"

# No runs at all.
printf '{ "context": {}, "benchmarks": [] }\n' >"$dir/empty.json"
refused "a file without runs" bash "$scripts/plot-benchmarks.sh" "$dir/empty.json" "$dir/empty.png"
grep -q "no benchmark runs" "$dir/err" || fail "the error for no runs: $(cat "$dir/err")"

finish "plot-benchmarks.sh: all cases passed"
