#!/usr/bin/env bash
# Usage: check_run_under_wine.sh RUNNERS_DIR
# Checks tests/runners/run_under_wine.sh with stand-in Wine loaders: a start that Wine itself failed
# (its message "wine: failed to map the shared user data", status 1) is tried once more, said and
# counted in the retry log only (never in the program's output or standard error, which checks
# read), and the second start's status is the result; a program that fails or crashes, with or
# without output, is never started again; standard output passes through unchanged.
set -uo pipefail
runner=$1/run_under_wine.sh
. "$(dirname "$0")/lib.sh"

# The stand-in loader: each start appends a line to $dir/starts; the Nth start behaves as the
# Nth word of $PLAN: "preloader" (Wine's failure), "pass", "fail" (status 1 after output) or
# "crash" (killed by SIGSEGV).
cat >"$dir/wine" <<'LOADER'
#!/usr/bin/env bash
echo start >>"$WORK/starts"
read -r -a plan <<<"$PLAN"
n=$(wc -l <"$WORK/starts")
case ${plan[n - 1]:-pass} in
  preloader) echo "wine: failed to map the shared user data: c0000018" >&2; exit 1 ;;
  pass) echo "program output $*"; exit 0 ;;
  fail) echo "program output"; echo "[  FAILED  ] a test" >&2; exit 1 ;;
  crash) echo "program output"; kill -SEGV $$ ;;
esac
LOADER
chmod +x "$dir/wine"
export WORK=$dir

# try PLAN: runs the runner once; sets status, out, err, starts and retries.
try() {
  rm -f "$dir/starts" "$dir/retries"
  out=$(PLAN=$1 SORTBENCH_WINE_RETRY_LOG=$dir/retries bash "$runner" "$dir/wine" prog.exe arg \
          2>"$dir/err")
  status=$?
  err=$(cat "$dir/err")
  starts=$(wc -l <"$dir/starts")
  retries=$([ -f "$dir/retries" ] && grep -c 'starting it once more' "$dir/retries" || echo 0)
}

try "pass"
[ "$status" -eq 0 ] && [ "$starts" -eq 1 ] && [ "$retries" -eq 0 ] || fail "a passing run: status $status, $starts starts"
[ "$out" = "program output prog.exe arg" ] || fail "a passing run's output: $out"

try "preloader pass"
[ "$status" -eq 0 ] && [ "$starts" -eq 2 ] && [ "$retries" -eq 1 ] ||
  fail "Wine's failed start: status $status, $starts starts, $retries counted"
grep -q 'failed to map the shared user data' "$dir/retries" ||
  fail "the failed start's error is not in the retry log: $(cat "$dir/retries")"
[ -z "$err" ] && [[ "$out" != *"once more"* ]] ||
  fail "the retry was said where the program's output is read: standard error: $err"

try "preloader preloader pass"
[ "$status" -ne 0 ] && [ "$starts" -eq 2 ] || fail "Wine failing twice: status $status, $starts starts"

try "preloader fail pass"
[ "$status" -eq 1 ] && [ "$starts" -eq 2 ] || fail "a failure after the retry: status $status, $starts starts"

try "fail pass"
[ "$status" -eq 1 ] && [ "$starts" -eq 1 ] && [ "$retries" -eq 0 ] ||
  fail "a failing program was started again or passed: status $status, $starts starts"
grep -q 'FAILED' <<<"$err" || fail "a failing program's standard error was lost"

try "crash pass"
[ "$status" -ne 0 ] && [ "$starts" -eq 1 ] && [ "$retries" -eq 0 ] ||
  fail "a crashing program was started again or passed: status $status, $starts starts"

finish "run_under_wine: only Wine's own failed start is tried again, once, said and counted"
