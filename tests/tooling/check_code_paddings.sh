#!/usr/bin/env bash
# Usage: check_code_paddings.sh SCRIPTS_DIR
# The timing of compare-code-paddings.sh (code_paddings.py) on stand-in suites, one per padding:
# every suite run once per round with the filter given, the first twice (it is timed against
# itself); per benchmark each padding's median CPU time, the paddings' max/min and the first
# padding's spread against itself; each form's floor scan taken from its replace sort's floor_ms;
# the worst max/min of each benchmark; a failing suite or a malformed argument stops it.
set -uo pipefail
scripts=$1

. "$(dirname "$0")/lib.sh"

# padding_runs "SORT_TIMES" "FLOOR_TIMES": a suite's runs, the n-th with insert_sort_straight/p/10
# at 1 ms and replace_sort_sse2/p/10 at the n-th of SORT_TIMES (ms), its floor_ms counter the n-th
# of FLOOR_TIMES.
padding_runs() {
  local sort floor i
  read -r -a sort <<<"$1"
  read -r -a floor <<<"$2"
  for i in "${!sort[@]}"; do
    printf '{"context": {}, "benchmarks": [%s, %s]}\n' \
      "$(timed_run insert_sort_straight/p/10 1 ms)" \
      "$(timed_run replace_sort_sse2/p/10 "${sort[i]}" ms "\"floor_ms\": ${floor[i]}")"
  done
}
# The first suite runs twice a round: six runs for three rounds.
padding_runs "2 2 2 2 2 2" "1 1 1 1 1 1" | stand_in_suite zero
padding_runs "3 2 4" "1.25 1.25 1.5" | stand_in_suite sixteen

succeeds /usr/bin/python3 "$scripts/code_paddings.py" 3 '^x/' "0=$dir/zero" "16=$dir/sixteen"
[ "$(calls zero)" -eq 6 ] || fail "the first padding ran $(calls zero) times, not twice per round"
[ "$(calls sixteen)" -eq 3 ] ||
  fail "the second padding ran $(calls sixteen) times, not once per round"
grep -q -- "--benchmark_filter=^x/ " "$dir/sixteen.calls" || fail "the suite not given the filter"
has_line "no header" "benchmark | 0 | 16 | max/min | self"
has_line "medians, max/min or self spread of the sort wrong" \
  "replace_sort_sse2/p/10 | 2.000 | 3.000 | 1.500 | 1.000"
has_line "the floor scan's figures wrong" "sse2_floor/p/10 | 1.000 | 1.250 | 1.250 | 1.000"
has_line "a sort that does not move wrong" \
  "insert_sort_straight/p/10 | 1.000 | 1.000 | 1.000 | 1.000"
has_line "the worst max/min of the form wrong" \
  "replace_sort_sse2: 1.500 (replace_sort_sse2/p/10; self 1.000)"

# A suite that fails, though it wrote its results, stops the timing (beside one with a run for
# each of its turns); so does an argument that is not PADDING=SUITE.
padding_runs "2 2" "1 1" | stand_in_suite healthy
padding_runs "3" "1.25" | stand_in_suite broken 1
refused "a failing suite" \
  /usr/bin/python3 "$scripts/code_paddings.py" 1 x "0=$dir/healthy" "16=$dir/broken"
refused "a suite without its padding" \
  /usr/bin/python3 "$scripts/code_paddings.py" 1 x "0=$dir/healthy" "$dir/healthy"
refused "one padding" bash "$scripts/compare-code-paddings.sh" 1 10000 release 0

finish "code_paddings.py: all checks passed"
