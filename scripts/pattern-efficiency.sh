#!/usr/bin/env bash
# Usage: pattern-efficiency.sh [REPETITIONS=3] [PATTERNS=.] [SEED]
# Times both sorts in every form this CPU runs (as the suite lists them) on every input pattern of
# the micro-benchmark suite (those whose name matches the regular expression PATTERNS), at 10000
# and 100000 records (50000 where the suite times the replace sort no further), each against a
# floor of its own width, and prints:
# - pattern x records x form x sort: the sort's time, its floor's time and its efficiency (floor
#   time / sort time), medians of REPETITIONS interleaved repetitions, in CPU ms; and the time of
#   std::stable_sort on the same records;
# - per pattern and size, which sort is faster and by how much, as the program's verdict says it:
#   for the straight forms, and for each sort's fastest form.
# The floors are those of scripts/kernel-efficiency.sh: the insertion sort's shifts and the replace
# sort's scans in the form's own instruction set, the C library restricted to its level;
# the straight forms are judged against the widest. Every process makes the same records from SEED
# (SORTBENCH_SEED; the suite's default seed without it). With KEEP_OUT set, the suite's JSON files
# are kept, in a folder the command names.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -n "${3:-}" ]; then
  export SORTBENCH_SEED=$3
fi
suite=$(bash scripts/build-suite.sh)
exec /usr/bin/python3 scripts/pattern_efficiency.py "$suite" "${1:-3}" "${2:-.}"
