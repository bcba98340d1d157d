#!/usr/bin/env bash
# Usage: check_console.sh OUTDIR WINE... SORTBENCH.EXE
# Runs the benchmark on Wine's console under a pseudo-terminal (`script`), WINE being the command
# that runs it (the Wine loader, or tests/runners/run_under_wine.sh and the loader), in the Wine prefix and
# locale that the environment names, keeps the terminal's record in OUTDIR, and checks what the
# terminal shows:
# - every line of a whole run, the Japanese verdict as UTF-8 characters on the UTF-8 terminal: the
#   screen text, converted to code page 932, has the shape that check_sortbench_output.sh checks;
# - each time as its run ends: the first line of times arrives before the last line by at least
#   half of what the runs after it took by their own times, where output held back until the
#   process ends would arrive all at once.
set -uo pipefail
out_dir=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out_dir"
log=$out_dir/console.log timing=$out_dir/console.timing screen=$out_dir/console.txt

TERM=xterm timeout 900 script -q -f -e -T "$timing" \
  -c "$(printf '%q ' "$@")" "$log" </dev/null >/dev/null
status=$?
if [ "$status" -ne 0 ]; then
  echo "console run: sortbench exited with status $status (terminal record: $log)" >&2
  exit 1
fi

perl "$here/render_terminal_log.pl" "$log" >"$screen" || exit 1
if ! iconv -f UTF-8 -t CP932 "$screen" >"$screen.cp932"; then
  echo "console run: the screen text is not UTF-8 that code page 932 can hold: $screen" >&2
  exit 1
fi
bash "$here/check_sortbench_output.sh" cat "$screen.cp932" || {
  echo "console run: screen text: $screen" >&2
  exit 1
}
echo "console run: last line on the terminal: $(tail -n 1 "$screen")"

# Arrival of each line (seconds after the start) against the run times the lines report.
perl "$here/render_terminal_log.pl" "$log" "$timing" | awk -F'\t' '
  $2 ~ /^[0-9.]+ [0-9.]+ [0-9.]+ $/ {  # a line of three times (mawk has no {n})
    if (first == "") { first = $1; next }
    split($2, t, " "); later_ms += t[1] + t[2] + t[3]
  }
  { last = $1 }
  END {
    gap = last - first
    printf "console run: first times at %.3f s, last line at %.3f s; the later runs took %.3f s\n",
           first, last, later_ms / 1000
    if (first == "" || later_ms <= 0 || gap < later_ms / 2000) {
      print "console run: the times did not show as their runs ended" > "/dev/stderr"
      exit 1
    }
  }'
