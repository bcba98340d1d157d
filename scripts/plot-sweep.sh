#!/usr/bin/env bash
# Usage: plot-sweep.sh SWEEP.csv OUT_DIR
# Draws the sweep's CSV (its header line exactly the sweep's) as maps, one PNG per input family,
# OUT_DIR/FAMILY.png, a row per form and in each row: which sort wins and by how much (replace
# time / insert time, "can't tell" cells grey), each sort's speed-up over its straight form, and
# each sort's time over the fastest reference line of the cell (std::stable_sort, std::sort or
# vqsort of the packed records, packing included); the parameter's values across, the sizes up,
# log2 of each ratio in colour on a diverging scale, the ratio written in the cell. The numbers
# drawn go to OUT_DIR/FAMILY.tsv. scripts/plot_sweep.py reads the file and draws, with gnuplot.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 SWEEP.csv OUT_DIR" >&2; exit 2; }
bash "$(dirname "$0")/ensure-packages.sh" gnuplot-nox python3
exec /usr/bin/python3 "$(dirname "$0")/plot_sweep.py" "$1" "$2"
