#!/usr/bin/env bash
# Usage: plot-benchmarks.sh RESULTS.json [PLOT.png]
# Turns the JSON of build/*/suite/sort_benchmarks (--benchmark_out_format=json) into a PNG of
# log-log panels, one per input pattern: the CPU time of one sort against the number of records,
# one line per sort, each sort in the same colour in every panel, the key in a panel of its own.
# Repeated runs of one sort and size are averaged; a file with aggregates only (as
# --benchmark_report_aggregates_only writes) is drawn from its medians. Names are
# sort/pattern/records; a name without a pattern (sort/records) goes to one panel, "all".
# scripts/plot_benchmarks.py reads the file and draws.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 RESULTS.json [PLOT.png]" >&2; exit 2; }
json=$1
png=${2:-${json%.json}.png}
bash "$(dirname "$0")/ensure-packages.sh" gnuplot-nox python3
exec /usr/bin/python3 "$(dirname "$0")/plot_benchmarks.py" "$json" "$png"
