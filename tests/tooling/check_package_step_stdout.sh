#!/usr/bin/env bash
# Usage: check_package_step_stdout.sh SCRIPTS_DIR
# Runs the scripts' package step with stand-in package tools first on PATH, tools that report every
# package missing and then print to standard output as apt-get, dpkg and debconf do when they
# install. Checks that nothing reaches standard output and that the tools' lines reach standard
# error, so that `run-benchmark.sh > run.txt` keeps run.txt a run.
set -uo pipefail
scripts=$1

. "$(dirname "$0")/lib.sh"
tools=$dir/tools
mkdir "$tools"
cat >"$tools/dpkg-query" <<'TOOL'
#!/bin/sh
echo "dpkg-query: no packages found matching $3"
exit 1
TOOL
cat >"$tools/apt-get" <<'TOOL'
#!/bin/sh
echo "apt-get $*" >>"$STAND_IN_LOG"
echo "Selecting previously unselected package libbenchmark-dev:amd64."
echo "(Reading database ... 5%"
echo "debconf: delaying package configuration, since apt-utils is not installed"
TOOL
cp "$tools/apt-get" "$tools/sudo"  # in case the step runs as a user other than root
chmod +x "$tools"/*

export STAND_IN_LOG="$dir/calls"
out=$(PATH="$tools:$PATH" bash "$scripts/ensure-packages.sh" pkg-a pkg-b 2>"$dir/stderr")
status=$?
[ "$status" -eq 0 ] || fail "the package step ended with status $status"
grep -q 'install .*pkg-a pkg-b' "$dir/calls" || fail "apt-get was not asked to install the packages"
[ -z "$out" ] || fail "the package step wrote to standard output"
grep -q 'Selecting previously unselected package' "$dir/stderr" ||
  fail "the package tools' lines did not reach standard error"
if [ "$failures" -gt 0 ]; then
  echo "standard output: ${out:-<empty>}"
  echo "standard error: $(cat "$dir/stderr")"
fi
finish "package step: standard output empty, the tools' lines on standard error"
