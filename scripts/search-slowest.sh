#!/usr/bin/env bash
# Usage: search-slowest.sh --budget SECONDS --seed S [--form F] [--sort insert|replace]
#                          [--out DIR] [SEARCH_OPTION VALUE...]
# Searches for the inputs on which a vector form of a sort does worst against the sort's straight
# form and against its floor (suite/slowest_input_search.cpp), for each vector form this CPU runs
# (or --form's) and both sorts (or --sort's), SECONDS of searching each, and prints the worst of
# each with the line that rebuilds it. Each search runs with the GLIBC_TUNABLES that scripts/
# suite-forms.sh gives its form, so that the insertion sort's floor, the C library's memmove, has
# the form's width. DIR (default build/search) receives FORM-SORT.log, the search's output, and
# FORM-SORT.txt, the worst inputs' lines, ready to be added to patterns/found_inputs.txt. Further
# options go to the search as they are (--records N, --repetitions R, --keep K).
# Time it pinned to one core, e.g. `taskset -c 7 bash scripts/search-slowest.sh ...`.
set -euo pipefail
cd "$(dirname "$0")/.."

budget= seed= forms= sorts="insert replace" out=build/search
passed=()
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || { echo "search-slowest.sh: $1 needs a value" >&2; exit 2; }
  case $1 in
    --budget) budget=$2 ;;
    --seed) seed=$2 ;;
    --form) forms=$2 ;;
    --sort) sorts=$2 ;;
    --out) out=$2 ;;
    *) passed+=("$1" "$2") ;;
  esac
  shift 2
done
if [ -z "$budget" ] || [ -z "$seed" ]; then
  echo "usage: search-slowest.sh --budget SECONDS --seed S [--form F] [--sort insert|replace]" \
       "[--out DIR] [SEARCH_OPTION VALUE...]" >&2
  exit 2
fi

# shellcheck source=suite-forms.sh
. scripts/suite-forms.sh
cmake --build --preset release -j "$(nproc)" --target slowest_input_search >&2
search=build/release/suite/slowest_input_search
[ -n "$forms" ] || forms=$("$search" --list-forms)
mkdir -p "$out"
count=$(($(wc -w <<<"$forms") * $(wc -w <<<"$sorts")))
echo "CPU: $cpu_description; $count searches of $budget s each"

for form in $forms; do
  tunables=""
  [ -n "${hwcaps[$form]:-}" ] && tunables="glibc.cpu.hwcaps=${hwcaps[$form]}"
  for sort in $sorts; do
    echo "== $form, $sort sort${tunables:+, GLIBC_TUNABLES=$tunables}"
    GLIBC_TUNABLES=$tunables "$search" --form "$form" --sort "$sort" --budget "$budget" \
      --seed "$seed" --out "$out/$form-$sort.txt" "${passed[@]}" | tee "$out/$form-$sort.log"
  done
done
echo "the worst inputs' lines: $out/*.txt"
