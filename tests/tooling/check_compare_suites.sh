#!/usr/bin/env bash
# Usage: check_compare_suites.sh SCRIPTS_DIR
# Compares two stand-in suites with compare-suites.sh: each must run once per round, with the
# filter given, writing Google Benchmark's JSON; each benchmark's median CPU time (in ms, from ms
# and us runs), the ratio to the first suite and compare.py's U-test p-value must be printed side
# by side, and compare.py's own report after them.
set -uo pipefail
scripts=$1

. "$(dirname "$0")/lib.sh"

# suite_rounds "A_TIMES" "B_TIMES": a suite's runs, round r with benchmark a/1 at the r-th of
# A_TIMES (ms) and b/2 at the r-th of B_TIMES (us).
suite_rounds() {
  local a b r
  read -r -a a <<<"$1"
  read -r -a b <<<"$2"
  for r in "${!a[@]}"; do
    printf '{"context": {"pattern_seed": "1"}, "benchmarks": [%s, %s]}\n' \
      "$(timed_run a/1 "${a[r]}" ms)" "$(timed_run b/2 "${b[r]}" us)"
  done
}
suite_rounds "1 5 3" "2000 1000 3000" | stand_in_suite first
suite_rounds "2 4 10" "4000 6000 5000" | stand_in_suite second

succeeds bash "$scripts/compare-suites.sh" 3 '^(a|b)/' "$dir/first" "$dir/second"
for suite in first second; do
  [ "$(calls $suite)" -eq 3 ] || fail "$suite ran $(calls $suite) times, not once per round"
  grep -q -- "--benchmark_filter=^(a|b)/ " "$dir/$suite.calls" || fail "$suite not given the filter"
done
# The p-values are the exact two-sided Mann-Whitney U test's of the rounds' CPU times: 1 5 3
# against 2 4 10 interleave (U = 3, p = 0.7); 2 1 3 against 4 6 5 do not (U = 0, p = 2/20).
has_line "medians or U test of a/1 wrong" "a/1 | 3.000 | 4.000 | 1.33 | 0.700"
has_line "medians or U test of b/2 (us runs) wrong" "b/2 | 2.000 | 5.000 | 2.50 | 0.100"
grep -q "^b/2/real_time_pvalue .*U Test, Repetitions: 3 vs 3" <<<"$out" ||
  fail "compare.py's report missing: $out"

refused "no suite given" bash "$scripts/compare-suites.sh" 3 x
# A suite that fails, though it wrote its results, stops the comparison (beside one with a run
# for each of its turns).
suite_rounds "1 5" "2000 1000" | stand_in_suite healthy
suite_rounds "2 4" "4000 6000" | stand_in_suite broken 1
refused "a failing suite" bash "$scripts/compare-suites.sh" 2 x "$dir/healthy" "$dir/broken"

finish "compare-suites.sh: all checks passed"
