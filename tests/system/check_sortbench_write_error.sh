#!/usr/bin/env bash
# Usage: check_sortbench_write_error.sh PROGRAM [ARG...]
# Runs a benchmark (the command given, e.g. an emulator and the program) with standard output on a
# full device and checks that it ends with status 3 and a report on standard error, not in success.
# Fails where the system has no /dev/full to write to: the check could not be made.
set -uo pipefail
[ -w /dev/full ] || { echo "write error: FAILED: no writable /dev/full, so no full device to write to" >&2; exit 1; }
errors=$("$@" 2>&1 >/dev/full </dev/null)
status=$?
echo "status $status, standard error: $errors"
[ "$status" -eq 3 ] && [[ "$errors" == *"standard output could not be written"* ]]
