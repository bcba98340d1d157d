#!/usr/bin/env bash
# Usage: kernel-efficiency.sh [REPETITIONS=5] [RECORDS=100000]
# Prints, for each vector form this CPU runs (as the suite lists them) and each sort, the sort's
# time, its floor's time and its efficiency (floor time / sort time), each the median of
# REPETITIONS interleaved repetitions of the micro-benchmark suite at RECORDS records of the
# program's kind of data (input pattern program_data, from SORTBENCH_SEED or the default seed),
# judged against floors of the form's own width:
# - the replace sort against its reads and writes alone: the read-only scans of its partitions'
#   ranges and its moves' stretches with the form's own instruction set (the suite picks it by the
#   form's name), its chain records' writes and its block exchanges;
# - the insertion sort against its shifts replayed in the form's own blocks (the suite picks the
#   width by the form's name).
# Each form's suite runs the C library as on a CPU of the form's level:
# GLIBC_TUNABLES=glibc.cpu.hwcaps=... takes the wider features away for the forms below the CPU's
# widest (scripts/suite_runs.py). Each run reports the features the library then uses, and the
# command stops if a feature it took away is still in use.
set -euo pipefail
cd "$(dirname "$0")/.."
suite=$(bash scripts/build-suite.sh)
exec /usr/bin/python3 scripts/kernel_efficiency.py "$suite" "${1:-5}" "${2:-100000}"
