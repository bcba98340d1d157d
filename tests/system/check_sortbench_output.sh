#!/usr/bin/env bash
# Usage: check_sortbench_output.sh SORTBENCH [ARG...]
# Runs the benchmark (the command given, e.g. the Wine loader and sortbench.exe) with its output
# redirected and checks the shape of what it prints, not the times: for each data count the two
# headings, two lines of three times, a table one row longer than the one before; then either,
# right after the table of the data count whose three-run totals differ by more than 15000 ms, the
# two early-stop lines naming the faster sort (a slow machine, or an emulator, stops early), or
# after the tenth data count one verdict line, naming the sort with the smaller total; exit
# status 0. The totals are read back from the table's averages (a third of a total, 8 decimals).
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

# The verdict lines in code page 932: "このPCでは、insertソートの方が速いです" and the replace one;
# the first early-stop line, "双方のソートで、5秒以上の差が付きました".
prefix=$'\x82\xB1\x82\xCCPC\x82\xC5\x82\xCD\x81\x41'
suffix=$'\x83\x5C\x81\x5B\x83\x67\x82\xCC\x95\xFB\x82\xAA\x91\xAC\x82\xA2\x82\xC5\x82\xB7'
verdict_insert="${prefix}insert${suffix}"
verdict_replace="${prefix}replace${suffix}"
early_stop=$'\x91\x6F\x95\xFB\x82\xCC\x83\x5C\x81\x5B\x83\x67\x82\xC5\x81\x41'
early_stop+=$'5\x95\x62\x88\xC8\x8F\xE3\x82\xCC\x8D\xB7\x82\xAA\x95\x74\x82\xAB\x82\xDC\x82\xB5\x82\xBD'

time='[0-9]+\.[0-9]{6} '
mapfile -t lines <"$out"
fail() {
  echo "line $((i + 1)): $1" >&2
  echo "got: ${lines[i]:-<end of output>}" >&2
  exit 1
}

# stop_test INSERT_AVERAGE REPLACE_AVERAGE: how the three-run totals compare with the early-stop
# threshold: "insert-slower" or "replace-slower" by more than 15000 ms, "below" by less, "near"
# within what the printed averages leave open (a total of exactly 15000 ms more does not stop).
stop_test() {
  awk -v insert="$1" -v replace="$2" 'BEGIN {
    d = 3 * (insert - replace); margin = 1e-6
    if (d > 15000 + margin) print "insert-slower"
    else if (-d > 15000 + margin) print "replace-slower"
    else if (d > 15000 - margin || -d > 15000 - margin) print "near"
    else print "below"
  }'
}

row_number='[ 0-9]{5,}\.[0-9]{8}'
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
    [[ "${lines[i]-}" =~ ^\ "$data_count"\ \ ($row_number)\ ($row_number)$ ]] ||
      fail "expected table row $row of $count"
    insert_average=${BASH_REMATCH[1]// /} replace_average=${BASH_REMATCH[2]// /}
    ((i++))
  done
  # The newest row decides whether the run stops here.
  comparison=$(stop_test "$insert_average" "$replace_average")
  if [ "${lines[i]-}" = "$early_stop" ]; then
    case $comparison in
      insert-slower) faster=replace ;;
      replace-slower) faster=insert ;;
      near) faster=$(awk -v a="$insert_average" -v b="$replace_average" \
                       'BEGIN { print (a > b ? "replace" : "insert") }') ;;
      *) fail "an early stop after data count $count, whose totals differ by 15000 ms or less" ;;
    esac
    ((i++))
    expected=verdict_$faster
    [ "${lines[i]-}" = "${!expected}" ] ||
      fail "expected the early stop's verdict: the $faster sort is faster"
    ((i++))
    stopped=yes
    break
  fi
  case $comparison in
    insert-slower | replace-slower)
      fail "expected the early stop after data count $count ($comparison by more than 15000 ms)" ;;
  esac
done
if [ "$stopped" = no ]; then
  # The verdict of the tenth row: insert when the replace total is the greater, else replace.
  # Printing keeps the order of the totals, and equal averages leave it open.
  faster=$(awk -v a="$insert_average" -v b="$replace_average" \
             'BEGIN { print (b > a ? "insert" : a > b ? "replace" : "either") }')
  if [ "$faster" = either ]; then
    [ "${lines[i]-}" = "$verdict_insert" ] || [ "${lines[i]-}" = "$verdict_replace" ] ||
      fail "expected the verdict line"
  else
    expected=verdict_$faster
    [ "${lines[i]-}" = "${!expected}" ] || fail "expected the verdict line: the $faster sort is faster"
  fi
  ((i++))
fi
[ "${#lines[@]}" -eq "$i" ] || fail "expected the end of the output"
[ "$(tail -c 1 "$out" | od -An -c | tr -d ' ')" = '\n' ] || fail "the last line has no newline"
if [ "$stopped" = yes ]; then
  echo "sortbench output has the expected shape ($i lines; early stop after data count $count, the $faster sort faster)"
else
  echo "sortbench output has the expected shape ($i lines)"
fi
