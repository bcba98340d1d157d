#!/usr/bin/env bash
# Usage: plot-benchmarks.sh RESULTS.json [PLOT.png]
# Turns the JSON of build/*/suite/sort_benchmarks (--benchmark_out_format=json) into a PNG of
# log-log panels, one per input pattern: the CPU time of one sort against the number of records,
# one line per sort, each sort in the same colour in every panel, the key in a panel of its own.
# Repeated runs of one sort and size are averaged; a file with aggregates only (as
# --benchmark_report_aggregates_only writes) is drawn from its medians. Names are
# sort/pattern/records; a name without a pattern (sort/records) goes to one panel, "all".
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 RESULTS.json [PLOT.png]" >&2; exit 2; }
json=$1
png=${2:-${json%.json}.png}

bash "$(dirname "$0")/ensure-packages.sh" gnuplot-nox

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# One "pattern sort records milliseconds" line per run of a single sort, or per median where the
# file has no single runs.
extract() {
  awk -v want="$1" '
    /"name":/      { name = $0; sub(/.*"name": "/, "", name); sub(/".*/, "", name) }
    /"run_type":/  { kind = ($0 ~ /"iteration"/) ? "iteration" : "" }
    /"aggregate_name":/ { if ($0 ~ /"median"/) kind = "median" }
    /"cpu_time":/  { t = $0; sub(/.*: /, "", t); sub(/,.*/, "", t) }
    /"time_unit":/ {
      unit = $0; sub(/.*: "/, "", unit); sub(/".*/, "", unit)
      scale = unit == "ns" ? 1e-6 : unit == "us" ? 1e-3 : unit == "s" ? 1e3 : 1
      parts = split(name, part, "/")
      if (kind == want && parts >= 2) {
        if (part[2] ~ /^[0-9]+$/) print "all", part[1], part[2], t * scale
        else if (parts >= 3) print part[2], part[1], part[3], t * scale
      }
    }' "$json"
}
extract iteration >"$dir/lines"
[ -s "$dir/lines" ] || extract median >"$dir/lines"
[ -s "$dir/lines" ] || { echo "no benchmark runs found in $json" >&2; exit 1; }

# Patterns in the file's order; sorts in one fixed order, which gives each its colour.
mapfile -t patterns < <(awk '!seen[$1]++ { print $1 }' "$dir/lines")
mapfile -t sorts < <(awk '{ print $2 }' "$dir/lines" | sort -u)
# Eight colours, then the same ones dashed.
declare -A colour
for i in "${!sorts[@]}"; do
  colour[${sorts[$i]}]="lt $((i % 8 + 1)) dt $((i / 8 + 1)) pt $((i + 1))"
done

columns=3
panels=$((${#patterns[@]} + 1))
rows=$(((panels + columns - 1) / columns))
{
  echo "set terminal pngcairo size $((columns * 560)),$((rows * 420)) noenhanced font ',9'"
  echo "set output '$png'"
  echo "set multiplot layout $rows,$columns title 'CPU time of one sort, by input pattern'"
  echo "set logscale xy; set grid xtics ytics mxtics mytics; set format x '%.0s%c'"
  echo "set xlabel 'records'; set ylabel 'ms per sort'; unset key"
  for p in "${patterns[@]}"; do
    plots=()
    for s in "${sorts[@]}"; do
      file="$dir/$p.$s"
      awk -v p="$p" -v s="$s" '$1 == p && $2 == s { print $3, $4 }' "$dir/lines" | sort -n >"$file"
      [ -s "$file" ] && plots+=("'$file' using 1:2 smooth unique with linespoints ${colour[$s]} title '$s'")
    done
    echo "set title '$p'"
    (IFS=','; echo "plot ${plots[*]}")
  done
  # The key alone, in the last panel.
  echo "unset title; unset xlabel; unset ylabel; unset border; unset tics; unset grid"
  echo "set key center center; set yrange [1:2]; set xrange [1:2]"
  keys=()
  for s in "${sorts[@]}"; do
    keys+=("NaN with linespoints ${colour[$s]} title '$s'")
  done
  (IFS=','; echo "plot ${keys[*]}")
  echo "unset multiplot"
} >"$dir/plot.gp"
gnuplot "$dir/plot.gp"
echo "wrote $png: ${#patterns[@]} panels (${patterns[*]}), ${#sorts[@]} sorts"
