#!/usr/bin/env bash
# Usage: search-slowest.sh --budget SECONDS --seed S [--form F] [--sort insert|replace]
#                          [--cores LIST] [--out DIR] [SEARCH_OPTION VALUE...]
# Searches for the inputs on which a vector form of a sort falls furthest below the lines it is held
# to, against the sort's straight form and against its floor (suite/slowest_input_search.cpp,
# docs/search.md), for each vector form this CPU runs
# (or --form's) and both sorts (or --sort's), SECONDS of searching each, and prints the worst of
# each with the line that rebuilds it. Each search runs with the GLIBC_TUNABLES that
# scripts/suite_runs.py gives its form, so that the C library runs at the form's level. DIR (default build/search) receives FORM-SORT.log, the search's output, and
# FORM-SORT.txt, the worst inputs' lines, ready to be added to patterns/found_inputs.txt. Further
# options go to the search as they are (--records N, --repetitions R, --keep K).
# Without --cores the searches run one after another: pin the command to one core, e.g.
# `taskset -c 7 bash scripts/search-slowest.sh ...`. With --cores (a comma-separated list of CPU
# numbers, one for each form) the forms' searches run at the same time, each pinned to its core;
# their logs are printed when all have ended.
set -euo pipefail
cd "$(dirname "$0")/.."

budget= seed= forms= sorts="insert replace" out=build/search cores=
passed=()
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || { echo "search-slowest.sh: $1 needs a value" >&2; exit 2; }
  case $1 in
    --budget) budget=$2 ;;
    --seed) seed=$2 ;;
    --form) forms=$2 ;;
    --sort) sorts=$2 ;;
    --out) out=$2 ;;
    --cores) cores=$2 ;;
    *) passed+=("$1" "$2") ;;
  esac
  shift 2
done
if [ -z "$budget" ] || [ -z "$seed" ]; then
  echo "usage: search-slowest.sh --budget SECONDS --seed S [--form F] [--sort insert|replace]" \
       "[--cores LIST] [--out DIR] [SEARCH_OPTION VALUE...]" >&2
  exit 2
fi

bash scripts/ensure-packages.sh cmake make g++ libbenchmark-dev python3
cmake --preset release >&2
cmake --build --preset release -j "$(nproc)" --target slowest_input_search >&2
search=build/release/suite/slowest_input_search
[ -n "$forms" ] || forms=$("$search" --list-forms)
mkdir -p "$out"
count=$(($(wc -w <<<"$forms") * $(wc -w <<<"$sorts")))
echo "CPU: $(/usr/bin/python3 scripts/suite_runs.py cpu); $count searches of $budget s each"

core_list=()
if [ -n "$cores" ]; then
  IFS=, read -r -a core_list <<<"$cores"
  if [ "${#core_list[@]}" -lt "$(wc -w <<<"$forms")" ]; then
    echo "search-slowest.sh: --cores $cores names fewer cores than the forms ($(echo $forms))" >&2
    exit 2
  fi
fi

# search_form FORM: the form's searches, one sort after another, each log also in DIR.
search_form() {
  local form=$1 sort tunables
  tunables=$(/usr/bin/python3 scripts/suite_runs.py tunables "$form")
  for sort in $sorts; do
    echo "== $form, $sort sort${tunables:+, GLIBC_TUNABLES=$tunables}"
    GLIBC_TUNABLES=$tunables "$search" --form "$form" --sort "$sort" --budget "$budget" \
      --seed "$seed" --out "$out/$form-$sort.txt" "${passed[@]}" | tee "$out/$form-$sort.log"
  done
}

if [ ${#core_list[@]} -eq 0 ]; then
  for form in $forms; do
    search_form "$form"
  done
else
  pids=() index=0
  for form in $forms; do
    # The subshell pins itself, and so the searches it starts, to the form's core.
    (
      taskset -cp "${core_list[$index]}" "$BASHPID" >/dev/null
      search_form "$form"
    ) >"$out/$form.out" 2>&1 &
    pids+=($!)
    index=$((index + 1))
  done
  failed=0
  for pid in "${pids[@]}"; do
    wait "$pid" || failed=1
  done
  for form in $forms; do
    cat "$out/$form.out"
  done
  [ "$failed" -eq 0 ] || { echo "search-slowest.sh: a search failed" >&2; exit 1; }
fi
echo "the worst inputs' lines: $out/*.txt"
