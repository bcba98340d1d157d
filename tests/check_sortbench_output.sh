#!/usr/bin/env bash
# Usage: check_sortbench_output.sh SORTBENCH [ARG...]
# Runs the benchmark (the command given, e.g. the Wine loader and sortbench.exe) with its output redirected and checks the shape of what it prints, not the
# times and not which sort wins: for each of the ten data counts the two headings, two lines of
# three times, a table one row longer than the one before; then one verdict line; exit status 0.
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

time='[0-9]+\.[0-9]{6} '
mapfile -t lines <"$out"
fail() {
  echo "line $((i + 1)): $1" >&2
  echo "got: ${lines[i]:-<end of output>}" >&2
  exit 1
}

i=0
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
    ((i++))
  done
done
if [ "${lines[i]-}" != "$verdict_insert" ] && [ "${lines[i]-}" != "$verdict_replace" ]; then
  fail "expected the verdict line"
fi
((i++))
[ "${#lines[@]}" -eq "$i" ] || fail "expected the end of the output"
[ "$(tail -c 1 "$out" | od -An -c | tr -d ' ')" = '\n' ] || fail "the last line has no newline"
echo "sortbench output has the expected shape ($i lines)"
