#!/usr/bin/env bash
# Usage: pattern-efficiency.sh [REPETITIONS=3] [PATTERNS=.] [SEED]
# Times both sorts in every form this CPU runs on every input pattern of the micro-benchmark suite
# (those whose name matches the regular expression PATTERNS), at 10000 and 100000 records (50000
# where the suite times the replace sort no further), each against a floor of its own width, and
# prints:
# - pattern x records x form x sort: the sort's time, its floor's time and its efficiency (floor
#   time / sort time), medians of REPETITIONS interleaved repetitions, in CPU ms; and the time of
#   std::stable_sort on the same records;
# - per pattern and size, which sort is faster and by how much, as the program's verdict says it:
#   for the straight forms, and for each sort's fastest form.
# The floors are those of scripts/kernel-efficiency.sh: the C library's memmove restricted to each
# form's level (GLIBC_TUNABLES) and the replace sort's scans with the form's own instruction set;
# the straight forms are judged against the widest. Every process makes the same records from SEED
# (SORTBENCH_SEED; the suite's default seed without it).
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-3}
patterns=${2:-.}
if [ -n "${3:-}" ]; then
  export SORTBENCH_SEED=$3
fi

# shellcheck source=suite-forms.sh
. scripts/suite-forms.sh

listed=$("$suite" --benchmark_list_tests=true)
# The patterns in the suite's order, those asked for only.
mapfile -t pattern_list < <(sed -n 's#^insert_sort_straight/\([^/]*\)/.*#\1#p' <<<"$listed" |
  awk '!seen[$0]++' | grep -E -- "$patterns")
[ "${#pattern_list[@]}" -gt 0 ] || { echo "no pattern matches $patterns" >&2; exit 2; }
# Per pattern, the sizes: 10000, and the largest of 100000 and below that the suite times the
# replace sort at.
declare -A largest
for p in "${pattern_list[@]}"; do
  largest[$p]=$(sed -n "s#^replace_sort_straight/$p/\([0-9]*\)/.*#\1#p" <<<"$listed" | sort -n | tail -1)
done
size_filter=$(for p in "${pattern_list[@]}"; do printf '%s/(10000|%s)|' "$p" "${largest[$p]}"; done)
size_filter="(${size_filter%|})"

echo "CPU: $cpu_description, $(nproc) cores; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "seed: ${SORTBENCH_SEED:-default}; medians of $repetitions interleaved repetitions; times are CPU ms"

out=$(mktemp -d)
[ -n "${KEEP_OUT:-}" ] && echo "kept in $out"
trap '[ -n "${KEEP_OUT:-}" ] || rm -rf "$out"' EXIT

for form in straight sse2 avx2 avx512; do
  if ! grep -q "^insert_sort_$form/" <<<"$listed"; then
    echo "$form: not run by this CPU, skipped"
    continue
  fi
  sorts="(insert|replace)_sort_$form"
  [ "$form" = straight ] && sorts="((insert|replace)_sort_straight|std_stable_sort)"
  run_form "$form" "$out/$form.json" "^$sorts/$size_filter/" --benchmark_min_time=0.1 \
    --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true
  echo "$form: seed $seed; C library copy features: $features"
  # One line per median aggregate (per run where there is one repetition only): pattern, records,
  # form, sort, CPU ms, floor ms, efficiency.
  awk -v form="$form" -v single="$([ "$repetitions" -eq 1 ] && echo 1 || echo 0)" '
    /"name":/ { name = $0; sub(/.*"name": "/, "", name); sub(/".*/, "", name) }
    /"run_type":/ { median = single && ($0 ~ /"iteration"/) }
    /"aggregate_name":/ { median = ($0 ~ /"median"/) }
    /"cpu_time":/ { t = $0; sub(/.*: /, "", t); sub(/,.*/, "", t) }
    /"time_unit":/ { unit = $0; sub(/.*: "/, "", unit); sub(/".*/, "", unit) }
    /"floor_ms":/ { f = $0; sub(/.*: /, "", f); sub(/,.*/, "", f) }
    /"efficiency":/ { e = $0; sub(/.*: /, "", e); sub(/,.*/, "", e) }
    /^    }/ {
      if (median) {
        scale = unit == "ns" ? 1e-6 : unit == "us" ? 1e-3 : unit == "s" ? 1e3 : 1
        split(name, part, "/")
        sort = part[1]; sub(/_sort.*/, "", sort)
        if (part[1] == "std_stable_sort") { sort = "std_stable"; f = "-"; e = "-" }
        printf "%s %s %s %s %.3f %s %s\n", part[2], part[3], form, sort, t * scale, f, e
      }
      median = 0; f = "-"; e = "-"
    }' "$out/$form.json" >>"$out/lines"
done

echo
printf '%-14s %7s %-9s %-11s %10s %10s %11s\n' pattern records form sort "sort ms" "floor ms" efficiency
for p in "${pattern_list[@]}"; do
  for n in 10000 "${largest[$p]}"; do
    for form in straight sse2 avx2 avx512; do
      for sort in insert replace std_stable; do
        awk -v p="$p" -v n="$n" -v form="$form" -v sort="$sort" '
          $1 == p && $2 == n && $3 == form && $4 == sort {
            if ($6 == "-") printf "%-14s %7s %-9s %-11s %10.3f %10s %11s\n", p, n, form, sort, $5, "-", "-"
            else printf "%-14s %7s %-9s %-11s %10.3f %10.3f %11.3f\n", p, n, form, sort, $5, $6, $7
          }' "$out/lines"
      done
    done
  done
done

echo
echo "Which sort is faster (CPU ms; the faster one's time against the slower one's):"
printf '%-14s %7s  %-52s  %s\n' pattern records "straight forms" "fastest form of each sort"
for p in "${pattern_list[@]}"; do
  for n in 10000 "${largest[$p]}"; do
    awk -v p="$p" -v n="$n" '
      function verdict(insert_ms, replace_ms, insert_name, replace_name) {
        if (insert_ms == "" || replace_ms == "") return "not timed"
        if (insert_ms < replace_ms)
          return sprintf("insert faster, %.1fx (%s %.4g, %s %.4g)", replace_ms / insert_ms,
                         insert_name, insert_ms, replace_name, replace_ms)
        return sprintf("replace faster, %.1fx (%s %.4g, %s %.4g)", insert_ms / replace_ms,
                       replace_name, replace_ms, insert_name, insert_ms)
      }
      $1 == p && $2 == n {
        if ($3 == "straight" && $4 == "insert") si = $5
        if ($3 == "straight" && $4 == "replace") sr = $5
        if ($3 != "straight" && $4 == "insert" && (fi == "" || $5 < fi)) { fi = $5; fin = $3 }
        if ($3 != "straight" && $4 == "replace" && (fr == "" || $5 < fr)) { fr = $5; frn = $3 }
      }
      END {
        printf "%-14s %7s  %-52s  %s\n", p, n, verdict(si, sr, "insert", "replace"),
               fi == "" ? "no vector form" : verdict(fi, fr, "insert " fin, "replace " frn)
      }' "$out/lines"
  done
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
