#!/usr/bin/env bash
# Usage: compare-suites.sh ROUNDS FILTER SUITE...
# Times two or more builds of the micro-benchmark suite (copies of
# build/release/suite/sort_benchmarks, e.g. before and after a kernel change) side by side:
# ROUNDS rounds, each running every SUITE once, in a new random order per round, on the
# benchmarks matching FILTER (--benchmark_filter). Prints per benchmark the median CPU time (ms)
# of each SUITE, each SUITE's median over the first's and the p-value of Google Benchmark's
# compare.py U test (two-sided Mann-Whitney over the rounds; below 0.05, more than noise; it needs
# 2 rounds, and about 9 to mean much), then compare.py's own report of each SUITE against the first.
set -euo pipefail
[ $# -ge 3 ] || { sed -n '2,9s/^# \{0,1\}//p' "$0" >&2; exit 2; }
bash "$(dirname "$0")/ensure-packages.sh" python3 libbenchmark-tools python3-scipy
exec /usr/bin/python3 "$(dirname "$0")/compare_suites.py" "$@"
