#!/usr/bin/env bash
# Usage: check_compare_suites.sh SCRIPTS_DIR
# Compares two stand-in suites with compare-suites.sh: each must run once per round, with the
# filter given, writing Google Benchmark's JSON; each benchmark's median CPU time (in ms, from ms
# and us runs), the ratio to the first suite and compare.py's U-test p-value must be printed side
# by side, and compare.py's own report after them.
set -uo pipefail
scripts=$1

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# stand_in NAME "A_TIMES" "B_TIMES": a suite whose round r writes to its --benchmark_out file
# (JSON, on one line: no reader may rely on the suite's indentation) benchmark a/1 at the r-th of
# A_TIMES (ms) and b/2 at the r-th of B_TIMES (us), and records its arguments.
stand_in() {
  cat >"$dir/$1" <<SUITE
#!/usr/bin/env bash
echo "\$*" >>"$dir/$1.calls"
round=\$(wc -l <"$dir/$1.calls")
a=(0 $2)
b=(0 $3)
out=
for arg in "\$@"; do
  case \$arg in --benchmark_out=*) out=\${arg#--benchmark_out=} ;; esac
done
[ -n "\$out" ] || exit 3
printf '{"context": {"pattern_seed": "1"}, "benchmarks": [%s, %s]}\n' \\
  "{\"name\": \"a/1/real_time\", \"run_name\": \"a/1/real_time\", \"run_type\": \"iteration\", \"iterations\": 10, \"real_time\": 1, \"cpu_time\": \${a[\$round]}, \"time_unit\": \"ms\"}" \\
  "{\"name\": \"b/2/real_time\", \"run_name\": \"b/2/real_time\", \"run_type\": \"iteration\", \"iterations\": 10, \"real_time\": 1, \"cpu_time\": \${b[\$round]}, \"time_unit\": \"us\"}" \\
  >"\$out"
echo "seed: 1" >&2
SUITE
  chmod +x "$dir/$1"
}
stand_in first "1 5 3" "2000 1000 3000"
stand_in second "2 4 10" "4000 6000 5000"

out=$(bash "$scripts/compare-suites.sh" 3 '^(a|b)/' "$dir/first" "$dir/second" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $out"
for suite in first second; do
  calls=$(wc -l <"$dir/$suite.calls" 2>/dev/null || echo 0)
  [ "$calls" -eq 3 ] || fail "$suite ran $calls times, not once per round"
  grep -q -- "--benchmark_filter=^(a|b)/ " "$dir/$suite.calls" || fail "$suite not given the filter"
done
# The p-values are the exact two-sided Mann-Whitney U test's of the rounds' CPU times: 1 5 3
# against 2 4 10 interleave (U = 3, p = 0.7); 2 1 3 against 4 6 5 do not (U = 0, p = 2/20).
grep -qx "a/1 | 3.000 | 4.000 | 1.33 | 0.700" <<<"$out" || fail "medians or U test of a/1 wrong: $out"
grep -qx "b/2 | 2.000 | 5.000 | 2.50 | 0.100" <<<"$out" ||
  fail "medians or U test of b/2 (us runs) wrong: $out"
grep -q "^b/2/real_time_pvalue .*U Test, Repetitions: 3 vs 3" <<<"$out" ||
  fail "compare.py's report missing: $out"

if bash "$scripts/compare-suites.sh" 3 x >/dev/null 2>&1; then
  fail "no suite given, yet a success"
fi
# A suite that fails stops the comparison.
printf '#!/usr/bin/env bash\nexit 1\n' >"$dir/broken"
chmod +x "$dir/broken"
if bash "$scripts/compare-suites.sh" 2 x "$dir/first" "$dir/broken" >/dev/null 2>&1; then
  fail "a failing suite, yet a success"
fi

[ "$failures" -eq 0 ] && echo "compare-suites.sh: all checks passed"
exit $((failures > 0))
