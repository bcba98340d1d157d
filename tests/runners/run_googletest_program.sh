#!/usr/bin/env bash
# Usage: run_googletest_program.sh [--filter-file FILE] COMMAND...
# Runs a GoogleTest program whole, as one CTest test: COMMAND is the emulator's command line and
# the program. Where an emulated CPU lacks some vector forms of the sorts, FILE (written by the
# fixture tests/fixtures/emulated_cpu_forms.sh) holds the --gtest_filter that leaves their tests
# out; an empty FILE leaves out nothing. Passes when the program ends with status 0, GoogleTest
# ran at least one test and says that every test it ran passed; prints the program's output either
# way, and last how many tests ran and how many of them skipped (and which).
set -uo pipefail
filter=()
if [ "${1:-}" = --filter-file ]; then
  file=$2
  shift 2
  [ -f "$file" ] || { echo "no $file: the emulated_cpu_forms fixture did not run" >&2; exit 1; }
  read -r line <"$file" || true
  if [ -n "${line:-}" ]; then
    filter=("$line")
    echo "left out: the tests of the forms the emulated CPU does not run ($line)"
  fi
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" "${filter[@]}" --gtest_brief=1 | tee "$log"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "the program ended with status $status" >&2
  exit 1
fi
# GoogleTest's summary: "[==========] N tests from M test suites ran.", "[  PASSED  ] P tests."
# and, where some skipped, "[  SKIPPED ] S tests." (the skips' messages are above, each after its
# test's file and line). Windows programs end their lines with CR.
summary=$(tr -d '\r' <"$log")
ran=$(sed -n 's/^\[==========\] \([0-9]*\) tests\{0,1\} from .* ran\..*/\1/p' <<<"$summary")
passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\{0,1\}\..*/\1/p' <<<"$summary")
skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\{0,1\}[.,].*/\1/p' <<<"$summary")
[ -n "$ran" ] && [ -n "$passed" ] || { echo "GoogleTest did not report its tests passed" >&2; exit 1; }
[ "$ran" -gt 0 ] || { echo "the program ran no test" >&2; exit 1; }
echo "ran $ran tests: $passed passed, ${skipped:-0} skipped"
