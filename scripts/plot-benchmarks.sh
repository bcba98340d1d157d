#!/usr/bin/env bash
# Usage: plot-benchmarks.sh RESULTS.json [PLOT.png]
# Turns the JSON of build/*/benchmarks/sort_benchmarks (--benchmark_out_format=json) into a log-log
# PNG: the time of one sort against the number of records, one line per sort. Repeated runs of
# one sort and size are averaged.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 RESULTS.json [PLOT.png]" >&2; exit 2; }
json=$1
png=${2:-${json%.json}.png}

bash "$(dirname "$0")/ensure-packages.sh" gnuplot-nox

data=$(mktemp)
trap 'rm -f "$data"' EXIT

# One "sort records milliseconds" line per run of a single sort; aggregates are skipped.
awk '
  /"name":/      { name = $0; sub(/.*"name": "/, "", name); sub(/".*/, "", name) }
  /"run_type":/  { iteration = ($0 ~ /"iteration"/) }
  /"real_time":/ { t = $0; sub(/.*: /, "", t); sub(/,.*/, "", t) }
  /"time_unit":/ {
    unit = $0; sub(/.*: "/, "", unit); sub(/".*/, "", unit)
    scale = unit == "ns" ? 1e-6 : unit == "us" ? 1e-3 : unit == "s" ? 1e3 : 1
    if (iteration && split(name, part, "/") >= 2) print part[1], part[2], t * scale
  }' "$json" | sort -k1,1 -k2,2n >"$data.lines"

# gnuplot data blocks, one per sort, each headed by the sort name.
awk 'BEGIN { prev = "" }
     $1 != prev { if (prev != "") printf "\n\n"; print "\"" $1 "\""; prev = $1 }
     { print $2, $3 }' "$data.lines" >"$data"
blocks=$(cut -d' ' -f1 "$data.lines" | sort -u | wc -l)
rm -f "$data.lines"
[ "$blocks" -gt 0 ] || { echo "no benchmark runs found in $json" >&2; exit 1; }

gnuplot -e "data='$data'; out='$png'; blocks=$blocks" - <<'GNUPLOT'
set terminal pngcairo size 1000,700 noenhanced
set output out
set title "Time of one sort"
set xlabel "records"
set ylabel "milliseconds per sort"
set logscale xy
set grid xtics ytics mxtics mytics
set key outside right
plot for [i=0:blocks-1] data index i using 1:2 smooth unique with linespoints title columnheader(1)
GNUPLOT
echo "wrote $png"
