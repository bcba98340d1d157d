#!/usr/bin/env bash
# Usage: sweep.sh quick|full [OUT_DIR=build/sweep-GRID] [SWEEP_CELLS_ARG...]
# Times both sorts of every form this CPU runs, the straight form of each beside every vector
# form, the floors of each form's width and the reference lines (std::stable_sort, std::sort and
# Highway's sort of the records packed as key << 32 | tag, the packing timed apart) on every cell
# of the input families' grid: family x parameter value x records (10000 and 30000 for the quick
# grid; 10000, 20000, 50000 and 100000 for the full one, each family and value stopping where its
# slowest straight sort would take more than a second, or 2.5 s for the full grid). Writes
# OUT_DIR/sweep.csv and OUT_DIR/sweep.json (see docs/sweep.md); the forms' own results stay
# beside them. Arguments after OUT_DIR go to the straight form's run of sweep_cells, which picks the
# cells (--families=A,B, --records=N,M, --repetitions=R, --limit-ms=L).
#
# Pin it to cores of its own for steady figures: taskset -c 4-6 bash scripts/sweep.sh quick.
# SORTBENCH_SWEEP_CELLS=PROGRAM runs a sweep_cells already built instead of building the release
# preset's.
set -euo pipefail
cd "$(dirname "$0")/.."
grid=${1:?usage: sweep.sh quick|full [OUT_DIR] [SWEEP_CELLS_ARG...]}
out=${2:-build/sweep-$grid}
shift $(($# >= 2 ? 2 : 1))

program=${SORTBENCH_SWEEP_CELLS:-}
if [ -z "$program" ]; then
  bash scripts/ensure-packages.sh cmake make g++ libbenchmark-dev libhwy-dev python3
  cmake --preset release >&2
  cmake --build --preset release -j "$(nproc)" --target sweep_cells >&2
  program=build/release/suite/sweep_cells
fi
exec /usr/bin/python3 scripts/sweep.py run --program "$program" --grid "$grid" --out-dir "$out" "$@"
