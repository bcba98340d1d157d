#!/usr/bin/env bash
# Usage: check_message_box.sh OUTDIR WINE... SORTBENCH_FAILING_ONCE.EXE
# Runs the benchmark whose first replace run fails its check (sortbench_failing_once.exe) on Wine's
# console under a pseudo-terminal, WINE being the command that runs it (the Wine loader, or
# tests/run_under_wine.sh and the loader), with its windows on the X display that DISPLAY names (or
# the display whose number the file SORTBENCH_DISPLAY_FILE holds), in the Wine prefix that
# WINEPREFIX names, and checks the message box as a user meets it:
# - a window captioned "info" appears, while the terminal shows the first data count's insert
#   times, the replace heading and the first replace time, and nothing after it;
# - while the box is up the program writes nothing more;
# - Return dismisses it, the run goes on to its end (a whole run's output) with exit status 1;
# - Wine received the text "replaceソートに失敗しました" as those characters, once (WINEDEBUG=+msgbox).
# Keeps in OUTDIR the terminal's record, Wine's trace, a screenshot of the screen (screen.png) and
# one of the box (box.png).
set -uo pipefail
out_dir=$1
shift
if [ -n "${SORTBENCH_DISPLAY_FILE:-}" ]; then
  DISPLAY=:$(head -n 1 "$SORTBENCH_DISPLAY_FILE")
  export DISPLAY
fi
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out_dir"
log=$out_dir/console.log trace=$out_dir/wine-trace.txt screen=$out_dir/console.txt
rm -f "$log" "$trace" "$out_dir"/*.png

script_pid=
fail() {
  echo "message box: FAILED: $*" >&2
  exit 1
}
# The pseudo-terminal's `script` ends when its Wine process does; the caller ends the prefix's
# Wine processes.
trap '[ -n "$script_pid" ] && kill "$script_pid" 2>/dev/null' EXIT

# Wine's desktop process serves the windows of every process of the prefix while it runs, with
# the X display (or none) of the process that started it: one left from a run without a display
# (a console check, the prefix's setup) would leave the box nowhere to show. It ends a few seconds
# after the last process that needed it; the box's run starts one of its own after that.
desktop_of_prefix() {
  local dir
  for dir in /proc/[0-9]*; do
    { tr '\0' '\n' <"$dir/cmdline" | grep -q 'explorer\.exe'; } 2>/dev/null || continue
    { tr '\0' '\n' <"$dir/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; } 2>/dev/null && return 0
  done
  return 1
}
for ((i = 0; i < 300; i++)); do
  desktop_of_prefix || break
  sleep 0.1
done
desktop_of_prefix && fail "the prefix's desktop process from an earlier run did not end within 30 s"
# A desktop that an earlier run without the display started may also be about to start, or be
# held by the prefix's server: the prefix's server and processes end here, so that the box's run
# starts a server and a desktop of its own, with the display. No other run uses the prefix now.
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
timeout 30 "$wineserver" -k 2>/dev/null || true
timeout 30 "$wineserver" -w 2>/dev/null || true

WINEDEBUG=-all,err+all,+msgbox TERM=xterm script -q -f -e \
  -c "$(printf '%q ' "$@") 2>$(printf '%q' "$trace")" "$log" </dev/null >/dev/null &
script_pid=$!

# Only a mapped window counts: Wine may create the box's window, with its caption, before it is
# shown, and a window that is not (or no longer) on the screen cannot be pictured or sent a key.
window=
for ((i = 0; i < 600; i++)); do
  window=$(xdotool search --onlyvisible --name '^info$' 2>/dev/null | head -n 1) &&
    [ -n "$window" ] && break
  kill -0 "$script_pid" 2>/dev/null || {
    wait "$script_pid"
    fail "the program ended without showing a box; Wine's trace and errors:
$(head -n 20 "$trace")"
  }
  sleep 0.1
done
[ -n "$window" ] || fail "no window captioned \"info\" within 60 s"

# What the terminal shows once the box is up: the first replace time last. The terminal's record
# may lag a moment behind the window, so it is read again for up to 5 s.
time='[0-9]+\.[0-9]{6} '
for ((i = 0; i < 50; i++)); do
  shown_at_box=$(perl "$here/render_terminal_log.pl" "$log")
  [[ "$shown_at_box" =~ ^insert\ sort$'\n'($time){3}$'\n'replace\ sort$'\n'$time$ ]] && break
  sleep 0.1
done
[[ "$shown_at_box" =~ ^insert\ sort$'\n'($time){3}$'\n'replace\ sort$'\n'$time$ ]] ||
  fail "with the box up the terminal did not end with the first replace time:
$shown_at_box"
sleep 1
# import waits for a click when the window it was given is gone: bounded.
timeout 30 import -window root "$out_dir/screen.png" || fail "no screenshot of the screen"
timeout 30 import -window "$window" "$out_dir/box.png" || fail "no screenshot of the box"
sleep 1
[ "$(perl "$here/render_terminal_log.pl" "$log")" = "$shown_at_box" ] ||
  fail "the program wrote while the box was up"
kill -0 "$script_pid" 2>/dev/null || fail "the program ended while the box was up"

xdotool key --window "$window" Return 2>/dev/null
# The key's release can be lost with the window it closed, leaving Return down on the display; the
# next Wine window to take the focus would then see it pressed and close at once.
xdotool keyup Return 2>/dev/null
for ((i = 0; i < 600; i++)); do
  kill -0 "$script_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$script_pid" 2>/dev/null && fail "the program did not end within 60 s of Return"
wait "$script_pid"
status=$?
script_pid=
[ "$status" -eq 1 ] || fail "exit status $status, expected 1 (a check failed)"

perl "$here/render_terminal_log.pl" "$log" >"$screen" &&
  iconv -f UTF-8 -t CP932 "$screen" >"$screen.cp932" &&
  bash "$here/check_sortbench_output.sh" cat "$screen.cp932" >/dev/null ||
  fail "the run did not go on to its end after the box (terminal: $screen)"

# Wine's trace of the box's text: UTF-16, characters outside ASCII as hex code points.
expected='trace:msgbox:MSGBOX_OnInit L"replace\30bd\30fc\30c8\306b\5931\6557\3057\307e\3057\305f"'
boxes=$(grep -c 'trace:msgbox:MSGBOX_OnInit' "$trace")
[ "$boxes" -eq 1 ] || fail "$boxes boxes shown, expected 1 (trace: $trace)"
grep -qF "$expected" "$trace" ||
  fail "Wine received the text $(grep -o 'MSGBOX_OnInit.*' "$trace"), expected ${expected#*OnInit }"
echo "message box: shown after the first replace time, text received as ${expected#*OnInit }; dismissed, exit status 1"
