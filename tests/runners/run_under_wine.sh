#!/usr/bin/env bash
# Usage: run_under_wine.sh WINE PROGRAM.EXE [ARG...]
# CTest's emulator for the Windows builds: runs PROGRAM.EXE under the Wine loader WINE, in the
# prefix that WINEPREFIX names, with its standard output as it comes and its standard error after
# it ends, and ends with the program's exit status.
#
# One failure is Wine's, not the program's: the loader can fail to map the shared user data (an
# address Windows reserves already taken, the preloader's case) and end before the program starts,
# printing "wine: failed to map the shared user data". Only then is the start tried once more.
# The retry is said in the file that SORTBENCH_WINE_RETRY_LOG names (a line per retried start, then
# the failed start's standard error), not in the program's output, which checks read (the console
# check records the terminal): scripts/preset.sh prints that file. Without SORTBENCH_WINE_RETRY_LOG
# it is said on standard error. An assertion failure or a crash of the program is never retried.
set -uo pipefail
wine=$1
shift
preloader_failure='wine: failed to map the shared user data'

errors=$(mktemp)
trap 'cat "$errors" >&2; rm -f "$errors"' EXIT
"$wine" "$@" 2>"$errors"
status=$?
if [ "$status" -ne 0 ] && grep -q "^$preloader_failure" "$errors"; then
  note="Wine could not start ${1##*/} ($(grep -m 1 "^$preloader_failure" "$errors")); starting it once more"
  if [ -n "${SORTBENCH_WINE_RETRY_LOG:-}" ]; then
    { echo "$(date -u +%FT%TZ) $*: $note"; sed 's/^/  /' "$errors"; } >>"$SORTBENCH_WINE_RETRY_LOG"
  else
    { echo "run_under_wine: $note"; cat "$errors"; } >&2
  fi
  "$wine" "$@" 2>"$errors"
  status=$?
fi
exit "$status"
