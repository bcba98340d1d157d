#!/usr/bin/env bash
# Usage: check_efficiency_commands.sh SCRIPTS_DIR TOOLING_DIR
# Runs the efficiency commands' programs (kernel_efficiency.py, pattern_efficiency.py) on a
# stand-in suite (stand_in_suite.py): the forms must be the suite's listing's (both sorts listed;
# one not in the hwcaps table included), each form run with its GLIBC_TUNABLES, the times read
# from the suite's JSON in ms, the verdicts right; a C library that keeps a feature taken away
# stops the command.
set -uo pipefail
scripts=$1
tooling=$2

. "$(dirname "$0")/lib.sh"

export STAND_IN_LOG=$dir/calls STAND_IN_LISTING=$dir/listing STAND_IN_TIMES=$dir/times
suite=$dir/suite
cp "$tooling/stand_in_suite.py" "$suite"
chmod +x "$suite"
# Forms straight, avx2 and wide9 (no hwcaps entry); half lists the insert sort only.
for sort in insert_sort_straight replace_sort_straight insert_sort_avx2 replace_sort_avx2 \
  insert_sort_wide9 replace_sort_wide9 insert_sort_half insert_sort std_stable_sort; do
  for pattern in program_data 2_keys; do
    for records in 10000 50000 100000; do
      [ "$sort" = replace_sort_straight ] && [ "$pattern" = 2_keys ] && [ "$records" = 100000 ] && continue
      echo "$sort/$pattern/$records/real_time"
    done
  done
done >"$dir/listing"
cat >"$dir/times" <<'TIMES'
insert_sort_straight 8
replace_sort_straight 2
insert_sort_avx2 1
replace_sort_avx2 1.5
insert_sort_wide9 0.5
replace_sort_wide9 4
insert_sort_half 1
insert_sort 1
std_stable_sort 0.25
TIMES

succeeds /usr/bin/python3 "$scripts/kernel_efficiency.py" "$suite" 3 50000
has_line "kernel_efficiency.py: forms" "vector forms the suite times on this CPU: avx2 wide9"
for line in \
  "avx2    insert          1.0        0.5       0.500  floor replay avx2; C library: AVX512F=0 AVX2=1" \
  "avx2    replace         1.5        0.8       0.500  floor scan avx2" \
  "wide9   insert          0.5        0.2       0.500  floor replay wide9; C library: AVX512F=1 AVX2=1" \
  "wide9   replace         4.0        2.0       0.500  floor scan wide9"; do
  has_line kernel_efficiency.py "$line"
done
grep -q "^GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX512F,.* --benchmark_filter=^(insert|replace)_sort_avx2/program_data/50000/ " \
  "$dir/calls" || fail "avx2 not run without AVX-512 on its records: $(cat "$dir/calls")"
grep -q "^GLIBC_TUNABLES= --benchmark_filter=^(insert|replace)_sort_wide9/" "$dir/calls" ||
  fail "wide9 not run at the CPU's level: $(cat "$dir/calls")"
grep -q "_sort_half" "$dir/calls" && fail "a form with one sort listed was run"

refused "kernel_efficiency.py with AVX-512 still in use for avx2" \
  env STAND_IN_IGNORE_TUNABLES=1 /usr/bin/python3 "$scripts/kernel_efficiency.py" "$suite" 3 50000
grep -q "the C library still uses AVX512F" "$dir/err" || fail "the error: $(cat "$dir/err")"

: >"$dir/calls"
succeeds /usr/bin/python3 "$scripts/pattern_efficiency.py" "$suite" 1 '^2_keys$'
# 2_keys: 10000 and the most records the straight replace sort is listed at, 50000.
for line in \
  "2_keys           50000 straight  insert           8.000      4.000       0.500" \
  "2_keys           50000 straight  std_stable       0.250          -           -" \
  "2_keys           10000 wide9     replace          4.000      2.000       0.500" \
  "2_keys           50000  replace faster, 4.0x (replace 2, insert 8)            insert faster, 3.0x (insert wide9 0.5, replace avx2 1.5)"; do
  has_line pattern_efficiency.py "$line"
done
grep -q "program_data" "$dir/calls" && fail "pattern_efficiency.py ran a pattern not asked for"
[ "$(grep -c -- '--benchmark_filter' "$dir/calls")" -eq 3 ] || fail "not one run per form: $(cat "$dir/calls")"

finish "efficiency commands: all checks passed"
