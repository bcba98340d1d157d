#!/usr/bin/env bash
# Usage: check_stop_by_pid_file.sh FIXTURES_DIR
# Checks the fixtures' stop_by_pid_file: it ends the process its file records, and leaves alone a
# process whose id the file names but whose command line is another (a stale file), removing the
# file in both cases.
set -uo pipefail
. "$1/stop_by_pid_file.sh"
. "$(dirname "$0")/lib.sh"

# Two processes of this check, their output nowhere (CTest waits for whatever holds the test's
# output open): one the file records, one with another command line.
sleep 300 </dev/null >/dev/null 2>&1 &
recorded=$!
started+=("$recorded")
sleep 301 </dev/null >/dev/null 2>&1 &
other=$!
started+=("$other")
# Each runs its program once the shell that started it has made way for it.
until [ "$(tr '\0' ' ' <"/proc/$recorded/cmdline")" = "sleep 300 " ] &&
  [ "$(tr '\0' ' ' <"/proc/$other/cmdline")" = "sleep 301 " ]; do :; done

record_pid_file "$dir/pid" "$recorded"
stop_by_pid_file "$dir/pid" 10 || fail "the recorded process did not end"
kill -0 "$recorded" 2>/dev/null && [ "$(ps -o stat= -p "$recorded")" != Z ] && fail "the recorded process still runs"
[ ! -e "$dir/pid" ] || fail "the file of an ended process is kept"

# A stale file: the id of a process that runs something else now.
printf '%s\n%s\n' "$other" "sleep 300 " >"$dir/pid"
stop_by_pid_file "$dir/pid" 1 >/dev/null
kill -0 "$other" 2>/dev/null || fail "a process with another command line was signalled"
[ ! -e "$dir/pid" ] || fail "a stale file is kept"

stop_by_pid_file "$dir/none" 1 || fail "no file must be no error"
finish "stop_by_pid_file: ends the process recorded, leaves one with another command line alone"
