#!/usr/bin/env bash
# Usage: check_slowest_input_search.sh SEARCH WORK_DIR
# The search for the slowest input with a budget of seconds, as scripts/search-slowest.sh runs it:
# it must finish, print its worst inputs against the lines with lines that parse, each line rebuilt
# in a process of its own giving the records the search timed (the same digest), each find's score
# and lines below those its own figures give, and write the same lines to its --out file. The lines
# themselves: figures on both sides of each line, and of each line's mean size and the 0.1 ms that
# counts. Then what it refuses: a line that does not parse, and a search of the insertion sort whose
# floor the C library would run with copies wider than the form's.
set -euo pipefail
search=$1
scripts=$(cd "$(dirname "$0")/../../scripts" && pwd)
work=$2
rm -rf "$work"
mkdir -p "$work"
. "$(dirname "$0")/lib.sh"

forms=$("$search" --list-forms)
echo "forms: $(echo $forms)"
[ -n "$forms" ] || { fail "the search lists no vector form this CPU runs"; exit 1; }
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
  grep -q "^find lines 1: " "$log" || fail "$sort: no worst input against the lines"
  # Every find: its line rebuilt in a process of its own gives the digest the search printed.
  finds=0
  while IFS= read -r find; do
    finds=$((finds + 1))
    digest=${find#* digest=}
    digest=${digest%% *}
    line=${find#* input=}
    rebuilt=$("$search" --rebuild "$line") || { fail "$sort: '$line' does not rebuild"; continue; }
    [ "${rebuilt%% mean_shift=*}" = "digest=$digest records=600" ] ||
      fail "$sort: '$line' rebuilds as $rebuilt, the search timed digest=$digest"
    # The find's size of the sort's operations is the rebuilt records'.
    size=mean_stretch
    [ "$sort" = insert ] && size=mean_shift
    printed=$(grep -o " $size=[0-9.]*" <<<"$find") || { fail "$sort: no $size in $find"; continue; }
    grep -q -- "$printed\( \|\$\)" <<<" $rebuilt" ||
      fail "$sort: the find's$printed is not the rebuilt records': $rebuilt"
    # The find's score, lines below and counting are what its own printed figures give.
    figure() { grep -o " $1=[0-9.]*" <<<"$find" | cut -d= -f2; }
    judged=$("$search" --judge "$sort" "$(figure vs_straight)" "$(figure vs_floor)" \
      "${printed#*=}" "$(figure straight_ms)")
    grep -q -- "score=.* counts=[a-z]* " <<<"$find" || fail "$sort: no score, below and counts in $find"
    # The search scores its figures before they are rounded for printing: the scores may differ
    # in the last digit.
    said=$(grep -o "score=.* counts=[a-z]*" <<<"$find")
    [ "${said#* }" = "${judged#* }" ] &&
      awk -v a="${said%% *}" -v b="${judged%% *}" 'BEGIN {
        sub("score=", "", a); sub("score=", "", b); d = a - b; exit !(d < 0.002 && d > -0.002) }' ||
      fail "$sort: its figures judge as '$judged', the find says '$said'"
  done < <(grep '^find ' "$log")
  [ "$finds" -eq 2 ] || fail "$sort: $finds finds, not the 2 of --keep"
  # The --out file holds the same lines, in the same order.
  diff <(grep '^find ' "$log" | sed 's/.* input=//') <(grep -v '^#' "$work/$form-$sort.txt") ||
    fail "$sort: the --out file's lines are not the finds'"
done

# The lines, as sort VS_STRAIGHT VS_FLOOR MEAN_SIZE STRAIGHT_MS -> what a find with those figures
# says: the replace sort 1.2x straight everywhere and 2x where the mean stretch is 16 or more (the
# floor no line); the insertion sort 1x straight everywhere and 0.9 of the floor where the mean
# shift is 4 or more; the score the least figure / line of the lines that apply; the figures count
# where the straight sort takes 0.1 ms or more.
while read -r sort vs_straight vs_floor size ms expected; do
  judged=$("$search" --judge "$sort" "$vs_straight" "$vs_floor" "$size" "$ms")
  [ "$judged" = "$expected" ] ||
    fail "--judge $sort $vs_straight $vs_floor $size $ms gives '$judged', not '$expected'"
done <<'EOF'
replace 1.26 0.1 3 1 score=1.050 below=none counts=yes
replace 1.14 9 3 1 score=0.950 below=1.2x counts=yes
replace 1.9 0.1 15.9 1 score=1.583 below=none counts=yes
replace 1.9 0.1 16 1 score=0.950 below=2x@16 counts=yes
replace 2.1 0.1 16 1 score=1.050 below=none counts=yes
replace 1.14 0.1 200 1 score=0.570 below=1.2x,2x@16 counts=yes
insert 1.05 0.2 3.9 1 score=1.050 below=none counts=yes
insert 0.95 5 3.9 1 score=0.950 below=1x counts=yes
insert 1.5 0.855 3.9 1 score=1.500 below=none counts=yes
insert 1.5 0.855 4 1 score=0.950 below=0.9floor@4 counts=yes
insert 1.5 0.945 4 1 score=1.050 below=none counts=yes
insert 0.8 0.45 40 1 score=0.500 below=1x,0.9floor@4 counts=yes
insert 0.8 0.45 40 0.1 score=0.500 below=1x,0.9floor@4 counts=yes
insert 0.8 0.45 40 0.099 score=0.500 below=1x,0.9floor@4 counts=no
EOF

# The sorts' operation sizes of a rebuilt line in closed form: descending distinct keys shift i
# records at the i-th insertion (mean n / 2 over n - 1 insertions) and the replace sort moves only
# neighbours there; the organ pipe of 600 records (keys 0..299 up, 299..0 down) shifts 2j records
# at its j-th descending one (89700 over 599); its replace sort makes 301 moves over 30201
# positions, as replace_work counts them at 600 records (100.336 each).
for expected in "descending_runs:r=1:records=600:seed=1 mean_shift=300.000 mean_stretch=1.000" \
  "organ_pipe_offset:offset=0:records=600:seed=1 mean_shift=149.750 mean_stretch=100.336"; do
  rebuilt=$("$search" --rebuild "${expected%% mean_shift=*}")
  [ "${rebuilt#* records=600 }" = "mean_shift=${expected#* mean_shift=}" ] ||
    fail "${expected%% *} rebuilds as $rebuilt, not ${expected#* }"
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

finish "the search: finds that rebuild, refusals with reasons"
