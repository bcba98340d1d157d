#!/usr/bin/env bash
# Usage: check_code_paddings.sh SCRIPTS_DIR
# The timing of compare-code-paddings.sh (code_paddings.py) on stand-in suites, one per padding:
# every suite run once per round with the filter given, the first twice (it is timed against
# itself); per benchmark each padding's median CPU time, the paddings' max/min and the first
# padding's spread against itself; each form's floor scan taken from its replace sort's floor_ms;
# the worst max/min of each benchmark; a failing suite or a malformed argument stops it.
set -uo pipefail
scripts=$1

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# stand_in NAME "SORT_TIMES" "FLOOR_TIMES": a suite whose n-th run writes to its --benchmark_out
# file insert_sort_straight/p/10 at 1 ms and replace_sort_sse2/p/10 at the n-th of SORT_TIMES (ms),
# its floor_ms counter the n-th of FLOOR_TIMES, and records its arguments.
stand_in() {
  cat >"$dir/$1" <<SUITE
#!/usr/bin/env bash
echo "\$*" >>"$dir/$1.calls"
run=\$(wc -l <"$dir/$1.calls")
sort=(0 $2)
floor=(0 $3)
out=
for arg in "\$@"; do
  case \$arg in --benchmark_out=*) out=\${arg#--benchmark_out=} ;; esac
done
[ -n "\$out" ] || exit 3
printf '{"context": {}, "benchmarks": [%s, %s]}\n' \\
  "{\"name\": \"insert_sort_straight/p/10/real_time\", \"run_type\": \"iteration\", \"iterations\": 10, \"real_time\": 1, \"cpu_time\": 1, \"time_unit\": \"ms\"}" \\
  "{\"name\": \"replace_sort_sse2/p/10/real_time\", \"run_type\": \"iteration\", \"iterations\": 10, \"real_time\": 1, \"cpu_time\": \${sort[\$run]}, \"time_unit\": \"ms\", \"floor_ms\": \${floor[\$run]}}" \\
  >"\$out"
SUITE
  chmod +x "$dir/$1"
}
# The first suite runs twice a round: six runs for three rounds.
stand_in zero "2 2 2 2 2 2" "1 1 1 1 1 1"
stand_in sixteen "3 2 4" "1.25 1.25 1.5"

out=$(/usr/bin/python3 "$scripts/code_paddings.py" 3 '^x/' "0=$dir/zero" "16=$dir/sixteen" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "exit status $status: $out"
calls=$(wc -l <"$dir/zero.calls" 2>/dev/null || echo 0)
[ "$calls" -eq 6 ] || fail "the first padding ran $calls times, not twice per round"
calls=$(wc -l <"$dir/sixteen.calls" 2>/dev/null || echo 0)
[ "$calls" -eq 3 ] || fail "the second padding ran $calls times, not once per round"
grep -q -- "--benchmark_filter=^x/ " "$dir/sixteen.calls" || fail "the suite not given the filter"
grep -qx "benchmark | 0 | 16 | max/min | self" <<<"$out" || fail "no header: $out"
grep -qx "replace_sort_sse2/p/10 | 2.000 | 3.000 | 1.500 | 1.000" <<<"$out" ||
  fail "medians, max/min or self spread of the sort wrong: $out"
grep -qx "sse2_floor/p/10 | 1.000 | 1.250 | 1.250 | 1.000" <<<"$out" ||
  fail "the floor scan's figures wrong: $out"
grep -qx "insert_sort_straight/p/10 | 1.000 | 1.000 | 1.000 | 1.000" <<<"$out" ||
  fail "a sort that does not move wrong: $out"
grep -qx "replace_sort_sse2: 1.500 (replace_sort_sse2/p/10; self 1.000)" <<<"$out" ||
  fail "the worst max/min of the form wrong: $out"

# A failing suite stops the timing; so does an argument that is not PADDING=SUITE.
printf '#!/usr/bin/env bash\nexit 1\n' >"$dir/broken"
chmod +x "$dir/broken"
if /usr/bin/python3 "$scripts/code_paddings.py" 1 x "0=$dir/zero" "16=$dir/broken" >/dev/null 2>&1
then
  fail "a failing suite, yet a success"
fi
if /usr/bin/python3 "$scripts/code_paddings.py" 1 x "0=$dir/zero" "$dir/zero" >/dev/null 2>&1; then
  fail "a suite without its padding, yet a success"
fi
if bash "$scripts/compare-code-paddings.sh" 1 10000 release 0 >/dev/null 2>&1; then
  fail "one padding, yet a success"
fi

[ "$failures" -eq 0 ] && echo "code_paddings.py: all checks passed"
exit $((failures > 0))
