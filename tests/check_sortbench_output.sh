#!/usr/bin/env bash
# Usage: check_sortbench_output.sh SORTBENCH [ARG...]
# Runs the benchmark (the command given, e.g. the Wine loader and sortbench.exe, or an emulator and
# sortbench) with its output redirected and checks the shape of what it prints, not the times: for
# each data count the two headings, two lines of three times, a table one row longer than the one
# before; exit status 0. The run ends with the two early-stop lines after the first table whose
# last row's three-run totals differ by more than 15000 ms (a slow or emulated machine gets there),
# otherwise with one verdict line after the tenth; the verdict names the sort whose total in that
# last row is the smaller.
set -uo pipefail
export LC_ALL=C

out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" >"$out" </dev/null
status=$?
if [ "$status" -ne 0 ]; then
  echo "sortbench exited with status $status" >&2
  exit 1
fi

# The verdict lines in code page 932: "このPCでは、insertソートの方が速いです" and the replace one.
prefix=$'\x82\xB1\x82\xCCPC\x82\xC5\x82\xCD\x81\x41'
suffix=$'\x83\x5C\x81\x5B\x83\x67\x82\xCC\x95\xFB\x82\xAA\x91\xAC\x82\xA2\x82\xC5\x82\xB7'
verdict_insert="${prefix}insert${suffix}"
verdict_replace="${prefix}replace${suffix}"
# "双方のソートで、5秒以上の差が付きました"
early_stop=$'\x91\x6F\x95\xFB\x82\xCC\x83\x5C\x81\x5B\x83\x67\x82\xC5\x81\x41\x35\x95\x62\x88\xC8\x8F\xE3\x82\xCC\x8D\xB7\x82\xAA\x95\x74\x82\xAB\x82\xDC\x82\xB5\x82\xBD'

# The rules below read the totals as three times the table's averages, which carry 8 decimals:
# within a millionth of a millisecond of a threshold, either outcome passes.
# stop_rule AVG_INSERT AVG_REPLACE: "stop" when the totals differ by more than 15000 ms, "go" when
# by less, "either" at the threshold.
stop_rule() {
  awk -v i="$1" -v r="$2" 'BEGIN {
    d = 3 * (r - i); if (d < 0) d = -d
    print (d > 15000 + 1e-6 ? "stop" : d < 15000 - 1e-6 ? "go" : "either") }'
}
# verdict_for AVG_INSERT AVG_REPLACE: the verdict line(s) allowed, insert when its total is the
# smaller; both when the averages are equal.
verdict_for() {
  case $(awk -v i="$1" -v r="$2" 'BEGIN { print (i < r ? "insert" : r < i ? "replace" : "both") }') in
    insert) verdicts=("$verdict_insert") ;;
    replace) verdicts=("$verdict_replace") ;;
    *) verdicts=("$verdict_insert" "$verdict_replace") ;;
  esac
}
expect_verdict() {
  verdict_for "$1" "$2"
  for verdict in "${verdicts[@]}"; do
    [ "${lines[i]-}" = "$verdict" ] && return 0
  done
  fail "expected the verdict line naming the sort with the smaller total in the last row"
}

time='[0-9]+\.[0-9]{6} '
mapfile -t lines <"$out"
fail() {
  echo "line $((i + 1)): $1" >&2
  echo "got: ${lines[i]:-<end of output>}" >&2
  exit 1
}

i=0
stopped=no
for ((count = 1; count <= 10; count++)); do
  [ "${lines[i]-}" = "insert sort" ] || fail "expected the insert heading of data count $count"
  ((i++))
  [[ "${lines[i]-}" =~ ^($time){3}$ ]] || fail "expected three insert times"
  ((i++))
  [ "${lines[i]-}" = "replace sort" ] || fail "expected the replace heading"
  ((i++))
  [[ "${lines[i]-}" =~ ^($time){3}$ ]] || fail "expected three replace times"
  ((i++))
  [ "${lines[i]-}" = "data count insert        | replace" ] || fail "expected the table header"
  ((i++))
  for ((row = 1; row <= count; row++)); do
    printf -v data_count '%7d' $((row * 10000))
    [[ "${lines[i]-}" =~ ^\ "$data_count"\ \ [\ 0-9]{5,}\.[0-9]{8}\ [\ 0-9]{5,}\.[0-9]{8}$ ]] ||
      fail "expected table row $row of $count"
    read -r _ avg_insert avg_replace <<<"${lines[i]}"
    ((i++))
  done
  rule=$(stop_rule "$avg_insert" "$avg_replace")
  if [ "$rule" != go ] && [ "${lines[i]-}" = "$early_stop" ]; then
    ((i++))
    expect_verdict "$avg_insert" "$avg_replace"
    ((i++))
    stopped=yes
    break
  fi
  [ "$rule" != stop ] ||
    fail "expected the early stop: the totals of data count $count differ by more than 15000 ms"
done
if [ "$stopped" = no ]; then
  expect_verdict "$avg_insert" "$avg_replace"
  ((i++))
fi
[ "${#lines[@]}" -eq "$i" ] || fail "expected the end of the output"
[ "$(tail -c 1 "$out" | od -An -c | tr -d ' ')" = '\n' ] || fail "the last line has no newline"
if [ "$stopped" = yes ]; then
  echo "sortbench output has the expected shape ($i lines, early stop after data count $count)"
else
  echo "sortbench output has the expected shape ($i lines)"
fi
