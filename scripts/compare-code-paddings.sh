#!/usr/bin/env bash
# Usage: compare-code-paddings.sh [ROUNDS=5] [RECORDS=10000] [PRESET=release] [PADDING...]
# How the kernels' and floors' speed depends on where the linker puts their code: builds the suite
# of PRESET once per PADDING (0 16 32 48 112 by default), each with that many bytes of code linked
# in front of the sort library (CMake option SORTBENCH_CODE_PADDING, build/padding-PRESET-N), then
# times every form's insert and replace sort and each form's floor scan on the suite's patterns at
# RECORDS records in ROUNDS interleaved rounds (scripts/code_paddings.py). Prints the CPU, per
# benchmark the median of each padding, their max/min and the first padding against itself, then
# the worst max/min of each form. With the library's functions on 64-byte boundaries, paddings 1 to
# 64 all move it by 64 bytes (one layout: their spread is noise); 0, 16, 112 and 176 give four.
# Pin it to cores of its own, e.g.
#   taskset -c 10-12 bash scripts/compare-code-paddings.sh 5
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
records=${2:-10000}
preset=${3:-release}
shift $(($# < 3 ? $# : 3))
paddings=("$@")
[ ${#paddings[@]} -gt 0 ] || paddings=(0 16 32 48 112)
[[ "$rounds" =~ ^[1-9][0-9]*$ && "$records" =~ ^[1-9][0-9]*$ ]] ||
  { sed -n '2,11s/^# \{0,1\}//p' "$0" >&2; exit 2; }
[ ${#paddings[@]} -ge 2 ] || { echo "compare-code-paddings: give two paddings or more" >&2; exit 2; }
bash scripts/ensure-packages.sh cmake make g++ libbenchmark-dev python3 >&2
[ "$preset" = release ] || bash scripts/install-packages.sh "$preset" >&2

suites=()
for padding in "${paddings[@]}"; do
  [[ "$padding" =~ ^[0-9]+$ ]] || { echo "compare-code-paddings: not a padding: $padding" >&2; exit 2; }
  dir=build/padding-$preset-$padding
  cmake --preset "$preset" -B "$dir" -DSORTBENCH_CODE_PADDING="$padding" >&2
  cmake --build "$dir" -j4 --target sort_benchmarks >&2
  suites+=("$padding=$dir/suite/sort_benchmarks")
done
# The suite's patterns, the search's found inputs left out (each has a count of records of its own).
patterns=$("${suites[0]#*=}" --benchmark_list_tests | awk -F/ '$1 == "insert_sort" { print $2 }' |
           grep -v '^found_' | sort -u | paste -sd '|')
[ -n "$patterns" ] || { echo "compare-code-paddings: the suite lists no pattern" >&2; exit 1; }
filter="^(insert|replace)_sort_[a-z0-9]+/($patterns)/$records/"
exec /usr/bin/python3 scripts/code_paddings.py "$rounds" "$filter" "${suites[@]}"
