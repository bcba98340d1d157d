#!/usr/bin/env bash
# Usage: check_write_error.sh PROGRAM [ARG...]
# Runs a benchmark (the command given, e.g. an emulator and the program) with standard output on a
# full device and checks that it ends with status 3 and a report on standard error, not in success.
set -uo pipefail
[ -w /dev/full ] || { echo "no /dev/full: skipped"; exit 0; }
errors=$("$@" 2>&1 >/dev/full </dev/null)
status=$?
echo "status $status, standard error: $errors"
[ "$status" -eq 3 ] && [[ "$errors" == *"standard output could not be written"* ]]
