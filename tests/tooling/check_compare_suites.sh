#!/usr/bin/env bash
# Usage: check_compare_suites.sh SCRIPTS_DIR
# Compares two stand-in suites with compare-suites.sh: each must run once per round, with the
# filter given, and each benchmark's median CPU time (in ms, from ms and us rows of the suite's
# JSON, its aggregates left out) and the ratio to the first suite must be printed side by side; a
# suite that fails must stop the command with its message.
set -uo pipefail
scripts=$1

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# stand_in NAME "A_TIMES" "B_TIMES": a suite whose round r reports benchmark a/1 at the r-th of
# A_TIMES (ms) and b/2 at the r-th of B_TIMES (us), and records its arguments.
stand_in() {
  cat >"$dir/$1" <<SUITE
#!/usr/bin/env bash
echo "\$*" >>"$dir/$1.calls"
round=\$(wc -l <"$dir/$1.calls")
a=(0 $2)
b=(0 $3)
echo '{"context": {}, "benchmarks": ['
echo "{\"name\": \"a/1/real_time\", \"run_type\": \"iteration\", \"iterations\": 10, \"real_time\": 1, \"cpu_time\": \${a[\$round]}, \"time_unit\": \"ms\", \"floor_ms\": 1},"
echo "{\"name\": \"b/2/real_time\", \"run_type\": \"iteration\", \"iterations\": 10, \"real_time\": 1, \"cpu_time\": \${b[\$round]}, \"time_unit\": \"us\"},"
echo "{\"name\": \"b/2/real_time_median\", \"run_type\": \"aggregate\", \"iterations\": 1, \"real_time\": 1, \"cpu_time\": 999, \"time_unit\": \"us\"}"
echo ']}'
echo "seed: 1" >&2
SUITE
  chmod +x "$dir/$1"
}
stand_in first "1 5 3" "2000 1000 3000"
stand_in second "2 2 10" "4000 4000 4000"

out=$(bash "$scripts/compare-suites.sh" 3 '^(a|b)/' "$dir/first" "$dir/second" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $out"
for suite in first second; do
  calls=$(wc -l <"$dir/$suite.calls" 2>/dev/null || echo 0)
  [ "$calls" -eq 3 ] || fail "$suite ran $calls times, not once per round"
  grep -q -- "--benchmark_filter=^(a|b)/ " "$dir/$suite.calls" || fail "$suite not given the filter"
done
grep -qx "a/1 | 3.000 | 2.000 | 0.67" <<<"$out" || fail "medians of a/1 wrong: $out"
grep -qx "b/2 | 2.000 | 4.000 | 2.00" <<<"$out" || fail "medians of b/2 (us rows) wrong: $out"

if bash "$scripts/compare-suites.sh" 3 x >/dev/null 2>&1; then
  fail "no suite given, yet a success"
fi

# A suite that aborts (as Google Benchmark's writers do on a failed check) stops the command.
printf '#!/usr/bin/env bash\necho "check failed" >&2\nexit 134\n' >"$dir/aborting"
chmod +x "$dir/aborting"
stand_in third "1 2" "1 2"
out=$(bash "$scripts/compare-suites.sh" 2 '^a/' "$dir/third" "$dir/aborting" 2>&1)
status=$?
[ "$status" -ne 0 ] || fail "a suite aborted, yet a success: $out"
grep -q "check failed" <<<"$out" || fail "the aborted suite's message not shown: $out"

[ "$failures" -eq 0 ] && echo "compare-suites.sh: all checks passed"
exit $((failures > 0))
