#!/usr/bin/env bash
# Usage: check_slowest_input_search.sh SEARCH WORK_DIR
# The search for the slowest input with a budget of seconds, as scripts/search-slowest.sh runs it:
# it must finish, print its worst inputs by both measures with lines that parse, each line rebuilt
# in a process of its own giving the records the search timed (the same digest), and write the same
# lines to its --out file. Then what it refuses: a line that does not parse, and a search of the
# insertion sort whose floor the C library would run with copies wider than the form's.
set -euo pipefail
search=$1
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
work=$2
rm -rf "$work"
mkdir -p "$work"
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

forms=$("$search" --list-forms)
echo "forms: $(echo $forms)"
[ -n "$forms" ] || { echo "FAILED: the search lists no vector form this CPU runs"; exit 1; }
# The x86 baseline form where there is one: its floor needs the C library's copies narrowed.
form=$(head -n 1 <<<"$forms")
tunables=
if grep -qx sse2 <<<"$forms"; then
  form=sse2
  tunables=$(/usr/bin/python3 "$scripts/suite_runs.py" tunables sse2)
fi

for sort in insert replace; do
  log=$work/$form-$sort.log
  if ! GLIBC_TUNABLES=$tunables "$search" --form "$form" --sort "$sort" --budget 2 --seed 7 \
      --records 600 --keep 2 --out "$work/$form-$sort.txt" >"$log" 2>&1; then
    cat "$log"
    fail "the $sort search ended with a failure"
    continue
  fi
  cat "$log"
  for list in vs_straight vs_floor; do
    grep -q "^find $list 1: " "$log" || fail "$sort: no worst input $list"
  done
  # Every find: its line rebuilt in a process of its own gives the digest the search printed.
  finds=0
  while IFS= read -r find; do
    finds=$((finds + 1))
    digest=${find#* digest=}
    digest=${digest%% *}
    line=${find#* input=}
    rebuilt=$("$search" --rebuild "$line") || { fail "$sort: '$line' does not rebuild"; continue; }
    [ "$rebuilt" = "digest=$digest records=600" ] ||
      fail "$sort: '$line' rebuilds as $rebuilt, the search timed digest=$digest"
  done < <(grep '^find ' "$log")
  [ "$finds" -eq 4 ] || fail "$sort: $finds finds, not 2 by each measure"
  # The --out file holds the same lines, in the same order.
  diff <(grep '^find ' "$log" | sed 's/.* input=//') <(grep -v '^#' "$work/$form-$sort.txt") ||
    fail "$sort: the --out file's lines are not the finds'"
done

# A line that does not fit its records is refused, with the reason.
if message=$("$search" --rebuild "distinct_keys:k=2:records=100:seed=1 swap:0:100" 2>&1); then
  fail "a swap past the records was rebuilt: $message"
elif ! grep -q "does not fit 100 records" <<<"$message"; then
  fail "a swap past the records was refused without its reason: $message"
fi
if message=$("$search" --form "$form" --sort insert --budget 1 2>&1); then
  fail "a search without a seed ran"
elif ! grep -q "required" <<<"$message"; then
  fail "a search without a seed was refused without its reason: $message"
fi

# Without the tunables, the C library would copy wider than the sse2 form runs:
# refused, where the C library has wider copies to use.
if [ "$form" = sse2 ] && grep -qw avx2 /proc/cpuinfo; then
  if message=$(GLIBC_TUNABLES= "$search" --form sse2 --sort insert --budget 1 --seed 1 2>&1); then
    fail "the sse2 insertion search ran with the C library's wider copies"
  elif ! grep -q "GLIBC_TUNABLES" <<<"$message"; then
    fail "the sse2 insertion search was refused without its reason: $message"
  fi
fi

[ "$failed" -eq 0 ] && echo "the search: finds that rebuild, refusals with reasons"
exit "$failed"
