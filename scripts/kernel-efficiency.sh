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

bash scripts/ensure-packages.sh cmake make g++ libbenchmark-dev
cmake --preset release >&2
cmake --build --preset release -j "$(nproc)" --target sort_benchmarks >&2
suite=build/release/benchmarks/sort_benchmarks

# What each form's floor run takes away from the C library's features. AVX2: every AVX-512
# feature; SSE2: also AVX2, AVX and the copy features that come with them.
no_avx512="-AVX512F,-AVX512VL,-AVX512BW,-AVX512DQ,-AVX512CD"
declare -A hwcaps=(
  [avx512]=""
  [avx2]="$no_avx512"
  [sse2]="$no_avx512,-AVX2,-AVX,-AVX_Fast_Unaligned_Load,-ERMS"
)
# A feature the run must then report as not in use.
declare -A must_be_off=([avx512]="" [avx2]="AVX512F" [sse2]="AVX2")

model=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
family=$(awk -F': ' '/^cpu family/ { print $2; exit }' /proc/cpuinfo)
cpu_model=$(awk -F': ' '/^model[ \t]*:/ { print $2; exit }' /proc/cpuinfo)
echo "CPU: $model (family $family, model $cpu_model), $(nproc) cores"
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
  tunables=""
  [ -n "${hwcaps[$form]}" ] && tunables="glibc.cpu.hwcaps=${hwcaps[$form]}"
  GLIBC_TUNABLES=$tunables "$suite" \
    --benchmark_filter="^(insert|replace)_sort_$form/program_data/$records/" \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$form.json" --benchmark_out_format=json >/dev/null 2>"$out/$form.err"
  features=$(sed -n 's/^c_library_copy_features: //p' "$out/$form.err")
  off=${must_be_off[$form]}
  if [ -n "$off" ] && ! grep -q "$off=0" <<<"$features"; then
    echo "the C library still uses $off under GLIBC_TUNABLES=$tunables ($features)" >&2
    exit 1
  fi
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
