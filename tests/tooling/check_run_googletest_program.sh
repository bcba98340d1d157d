#!/usr/bin/env bash
# Usage: check_run_googletest_program.sh RUNNERS_DIR
# Checks tests/runners/run_googletest_program.sh with stand-in GoogleTest programs: a program whose tests
# all pass or skip passes, and the count of skipped tests is printed; a program that ran no test,
# that failed a test, that ended with a status other than 0 or that printed no summary fails; the
# filter file's filter reaches the program.
set -uo pipefail
runner=$1/run_googletest_program.sh
. "$(dirname "$0")/lib.sh"

# The stand-in program prints the summary that $SUMMARY names, with Windows line ends as a Windows
# program's would be, and ends with $STATUS; it keeps its arguments in $WORK/args.
cat >"$dir/program" <<'PROGRAM'
#!/usr/bin/env bash
echo "$*" >"$WORK/args"
case $SUMMARY in
  passed) printf '[==========] 3 tests from 1 test suite ran. (1 ms total)\r\n[  PASSED  ] 3 tests.\r\n' ;;
  skipped) printf '[==========] 3 tests from 1 test suite ran. (1 ms total)\n[  PASSED  ] 1 test.\n[  SKIPPED ] 2 tests.\n' ;;
  none) printf '[==========] 0 tests from 0 test suites ran. (0 ms total)\n[  PASSED  ] 0 tests.\n' ;;
  failed) printf '[==========] 3 tests from 1 test suite ran. (1 ms total)\n[  PASSED  ] 2 tests.\n[  FAILED  ] 1 test, listed below:\n' ;;
  silent) ;;
esac
exit "$STATUS"
PROGRAM
chmod +x "$dir/program"
export WORK=$dir

# try SUMMARY STATUS [RUNNER_ARG...]: sets status and out.
try() {
  local summary=$1 program_status=$2
  shift 2
  out=$(SUMMARY=$summary STATUS=$program_status bash "$runner" "$@" "$dir/program" 2>&1)
  status=$?
}

try passed 0
[ "$status" -eq 0 ] && [[ "$out" == *"ran 3 tests: 3 passed, 0 skipped"* ]] || fail "passing tests: status $status: $out"
try skipped 0
[ "$status" -eq 0 ] && [[ "$out" == *"ran 3 tests: 1 passed, 2 skipped"* ]] || fail "skipped tests not counted: status $status: $out"
try none 0
[ "$status" -ne 0 ] || fail "a program that ran no test passed: $out"
try failed 1
[ "$status" -ne 0 ] || fail "a failing test passed: $out"
try passed 1
[ "$status" -ne 0 ] || fail "a program ending with status 1 passed: $out"
try silent 0
[ "$status" -ne 0 ] || fail "a program without GoogleTest's summary passed: $out"

echo '--gtest_filter=-*avx512*' >"$dir/filter"
try passed 0 --filter-file "$dir/filter"
[ "$status" -eq 0 ] && [[ "$(cat "$dir/args")" == *'--gtest_filter=-*avx512*'* ]] ||
  fail "the filter did not reach the program: $(cat "$dir/args")"
try passed 0 --filter-file "$dir/no-such-file"
[ "$status" -ne 0 ] || fail "a missing filter file passed: $out"

finish "run_googletest_program: passes whole programs whose tests passed or skipped (counted)," \
  "fails the rest"
