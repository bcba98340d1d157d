#!/usr/bin/env bash
# Usage: check_message_box.sh OUTDIR WINE... SORTBENCH_FAILING_ONCE.EXE
# Runs the benchmark whose first replace run fails its check (sortbench_failing_once.exe) on Wine's
# console under a pseudo-terminal, WINE being the command that runs it (the Wine loader, or
# tests/runners/run_under_wine.sh and the loader), with its windows on the X display that DISPLAY names (or
# the display whose number the file SORTBENCH_DISPLAY_FILE holds), in the Wine prefix that
# WINEPREFIX names (made with that display, by the fixture wine_prefix_box_cpCODE_PAGE), and
# checks the message box as a user meets it:
# - a window captioned "info" appears, while the terminal shows the first data count's insert
#   times, the replace heading and the first replace time, and nothing after it;
# - while the box is up the program writes nothing more;
# - Return dismisses it, the run goes on to its end (a whole run's output) with exit status 1;
# - Wine received the text "replaceソートに失敗しました" as those characters, once (WINEDEBUG=+msgbox).
# Keeps in OUTDIR the terminal's record, Wine's trace, a screenshot of the screen (screen.png) and
# one of the box (box.png), and xdotool's errors.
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

script_pid= finder_pid=
check_name="message box"
. "$(dirname "$0")/lib.sh"
# The pseudo-terminal's `script` ends when its Wine process does; the prefix's fixture ends the
# prefix's other Wine processes.
# The finder is a subshell: its search (timeout and xdotool) ends with it.
trap 'kill $script_pid 2>/dev/null; [ -z "$finder_pid" ] || { pkill -P "$finder_pid"; kill "$finder_pid"; } 2>/dev/null' EXIT

# The prefix is the box check's own, made with the display (its fixture): its desktop process, if
# one runs, shows windows there.
WINEDEBUG=-all,err+all,+msgbox TERM=xterm script -q -f -e \
  -c "$(printf '%q ' "$@") 2>$(printf '%q' "$trace")" "$log" </dev/null >/dev/null &
script_pid=$!

# Whichever comes first: the box's window on the screen (xdotool waits for it), or the program's
# end. Only a mapped window counts: Wine may create the box's window, with its caption, before it
# is shown, and a window that is not (or no longer) on the screen cannot be pictured or sent a key.
# A window that goes away while xdotool looks at it (other tests' Wine windows come and go on the
# same display) ends its search with an X error, status 1, at once: the search then starts again,
# up to 20 times within the 120 s; its errors are kept in OUTDIR.
find_box() {
  local deadline=$((SECONDS + 120)) searches=0
  while ((SECONDS < deadline && searches < 20)); do
    searches=$((searches + 1))
    timeout $((deadline - SECONDS)) xdotool search --sync --onlyvisible --name '^info$' && return 0
    [ $? -eq 124 ] && return 124
  done
  return 1
}
find_box >"$out_dir/window-ids" 2>"$out_dir/xdotool-errors" &
finder_pid=$!
wait -n -p ended "$script_pid" "$finder_pid"
status=$?
if [ "$ended" = "$script_pid" ]; then
  script_pid=
  fail "the program ended (status $status) without showing a box; Wine's trace and errors:
$(head -n 20 "$trace")"
fi
finder_pid=
window=$(head -n 1 "$out_dir/window-ids")
[ "$status" -eq 0 ] && [ -n "$window" ] ||
  fail "no window captioned \"info\" within 120 s (xdotool: status $status; $(tail -n 3 "$out_dir/xdotool-errors"))"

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
# import waits for a click when the window it was given is gone: bounded. The screenshots' time
# is the while in which the program, its box up, must write nothing.
timeout 30 import -window root "$out_dir/screen.png" || fail "no screenshot of the screen"
timeout 30 import -window "$window" "$out_dir/box.png" || fail "no screenshot of the box"
[ "$(perl "$here/render_terminal_log.pl" "$log")" = "$shown_at_box" ] ||
  fail "the program wrote while the box was up"
kill -0 "$script_pid" 2>/dev/null || fail "the program ended while the box was up"

xdotool key --window "$window" Return 2>/dev/null
# The key's release can be lost with the window it closed, leaving Return down on the display; the
# next Wine window to take the focus would then see it pressed and close at once.
xdotool keyup Return 2>/dev/null
# The program's end; should Return not reach the box, the test's time limit ends the wait.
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
