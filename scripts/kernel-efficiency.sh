#!/usr/bin/env bash
# Usage: kernel-efficiency.sh [REPETITIONS=5] [RECORDS=100000]
# Prints, for each vector form this CPU runs (sse2, avx2, avx512) and each sort, the sort's time,
# its floor's time and its efficiency (floor time / sort time), each the median of REPETITIONS
# interleaved repetitions of the micro-benchmark suite at RECORDS records of the program's kind of
# data (input pattern program_data, from SORTBENCH_SEED or the default seed), judged against floors
# of the form's own width:
# - the replace sort against its reads and writes alone: the read-only scans of its partitions'
#   ranges and its moves' stretches with the form's own instruction set (the suite picks it by the
#   form's name), its chain records' writes and its block exchanges;
# - the insertion sort against its shifts done by the C library's memmove, as the library runs on a
#   CPU of the form's level: GLIBC_TUNABLES=glibc.cpu.hwcaps=... takes the wider features away for
#   the forms below the CPU's widest. Each run reports the features the library then uses, and the
#   script stops if a feature it took away is still in use.
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-5}
records=${2:-100000}

# shellcheck source=suite-forms.sh
. scripts/suite-forms.sh
echo "CPU: $cpu_description, $(nproc) cores"
echo "records: $records; medians of $repetitions interleaved repetitions; times are CPU ms"
echo

listed=$("$suite" --benchmark_list_tests=true)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-7s %-8s %10s %10s %11s  %s\n' form sort "sort ms" "floor ms" efficiency floor
for form in sse2 avx2 avx512; do
  if ! grep -q "^insert_sort_$form/" <<<"$listed"; then
    echo "$form: not run by this CPU, skipped"
    continue
  fi
  run_form "$form" "$out/$form.json" "^(insert|replace)_sort_$form/program_data/$records/" \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true
  # One line per median aggregate: name, CPU time in ms, floor_ms, efficiency, label.
  awk -v form="$form" -v features="$features" '
    /"name":/ { name = $0; sub(/.*"name": "/, "", name); sub(/\/.*/, "", name) }
    /"aggregate_name":/ { median = ($0 ~ /"median"/) }
    /"cpu_time":/ { t = $0; sub(/.*: /, "", t); sub(/,.*/, "", t) }
    /"time_unit":/ { unit = $0; sub(/.*: "/, "", unit); sub(/".*/, "", unit) }
    /"floor_ms":/ { f = $0; sub(/.*: /, "", f); sub(/,.*/, "", f) }
    /"efficiency":/ { e = $0; sub(/.*: /, "", e); sub(/,.*/, "", e) }
    /"label":/ { label = $0; sub(/.*: "/, "", label); sub(/".*/, "", label) }
    /^    }/ {
      if (median) {
        scale = unit == "ns" ? 1e-6 : unit == "us" ? 1e-3 : unit == "s" ? 1e3 : 1
        sort = name; sub(/_sort_.*/, "", sort)
        floor = sort == "insert" ? "memmove; C library: " features : label
        printf "%-7s %-8s %10.1f %10.1f %11.3f  %s\n", form, sort, t * scale, f, e, floor
      }
      median = 0; label = ""
    }' "$out/$form.json"
done
