#!/usr/bin/env bash
# Usage: loop-cycles.sh [CPU=skylake-avx512]
# Prints, for each hot loop of the kernels and each x86 form (sse2, avx2, avx512), the cycles per
# iteration that llvm-mca (Debian's llvm, model CPU) gives the loop's steady-state path in the
# 64-bit and in the 32-bit Windows build (presets windows-x64 and windows-x86), with the path's
# instructions and the calls on it.
#
# Each build's kernel objects are compiled again with -g (in build/loop-cycles/PRESET; GCC's code
# does not depend on -g), so that objdump gives each instruction its source line. A loop is named
# in the sources by a comment "// hot loop: NAME" on the line that opens its statement; its
# instructions are those the line table (with the lines they were inlined at) puts within the
# statement's lines, up to its closing brace; the loop is the outermost backward branch from and
# to such instructions, and its steady-state path the shortest from its head back to that branch
# (scripts/loop-path.pl): the iteration that finds nothing. A loop found in several places (a
# function inlined twice, a template instantiated twice) has several copies: their range is
# printed.
set -euo pipefail
cd "$(dirname "$0")/.."
mcpu=${1:-skylake-avx512}

bash scripts/ensure-packages.sh cmake make llvm g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix \
  binutils-mingw-w64-i686 binutils-mingw-w64-x86-64
# Each loop, the functions it is looked for in (the partitions' loops in the sort's own:
# sort_range with the form's moves, or partition_range where the compiler keeps it apart, not the
# copy that calls other moves through pointers), and the forms that have it, if not every one.
loops=("insertion shift, several blocks|." "insertion shift, 1 block|." "group loop|."
       "visit step|_range<.*VectorPolicy"
       "misplaced record|_range<.*VectorPolicy" "skim, four steps|_range<.*VectorPolicy"
       "ordered skim, four steps|_range<.*VectorPolicy|avx512")
declare -A objdump=([windows-x64]=x86_64-w64-mingw32-objdump [windows-x86]=i686-w64-mingw32-objdump)
declare -A triple=([windows-x64]=x86_64-w64-windows-gnu [windows-x86]=i686-w64-windows-gnu)

for preset in windows-x64 windows-x86; do
  tree=build/loop-cycles/$preset
  mkdir -p build/loop-cycles
  if [ ! -f "$tree/CMakeCache.txt" ]; then
    cmake --preset "$preset" -B "$tree" -DCMAKE_CXX_FLAGS=-g -DSORTBENCH_BUILD_TESTS=OFF >"$tree.log" 2>&1 ||
      { cat "$tree.log" >&2; exit 1; }
  fi
  cmake --build "$tree" --target sort -j 2 >>"$tree.log" 2>&1 || { cat "$tree.log" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The copies of one loop in one object: "CYCLES INSTRUCTIONS CALLS" per copy.
measure() {
  local preset=$1 form=$2 name=$3 functions=$4
  local object=build/loop-cycles/$preset/sort/CMakeFiles/sort.dir/kernels_$form.cpp.obj
  local markers
  # FILE:FIRST-LAST of each statement so marked: from its line to its closing brace.
  markers=$(grep -n -- "// hot loop: $name\$" sort/*.h sort/*.cpp | while IFS=: read -r path line _; do
    last=$(awk -v first="$line" 'NR >= first {
        sub(/\/\/.*/, ""); depth += gsub(/{/, "{") - gsub(/}/, "}")
        if (depth <= 0) { print NR; exit } }' "$path")
    echo "$(basename "$path"):$line-$last"
  done)
  [ -n "$markers" ] || { echo "no line marked \"hot loop: $name\" in sort/" >&2; exit 1; }
  "${objdump[$preset]}" -d -l --inlines -r -C --no-show-raw-insn "$object" >"$work/dis"
  # shellcheck disable=SC2086
  perl scripts/loop-path.pl "$work/dis" "$functions" $markers >"$work/paths" ||
    { echo "loop \"$name\" not found in $object" >&2; exit 1; }
  csplit -s -z -f "$work/copy" "$work/paths" '/^# copy /' '{*}'
  for copy in "$work"/copy*; do
    local count calls cycles
    count=$(sed -n 's/.*, \([0-9]*\) instructions$/\1/p' "$copy")
    calls=$(awk '$1 ~ /^call/ { printf "%s%s", sep, $2; sep = "," }' "$copy")
    cycles=$(llvm-mca -mtriple="${triple[$preset]}" -mcpu="$mcpu" -iterations=1000 "$copy" 2>&1 |
      awk '/^Iterations:/ { n = $2 } /^Total Cycles:/ { c = $3 } END { if (n) printf "%.2f", c / n }')
    [ -n "$cycles" ] || { echo "llvm-mca failed on $copy:" >&2; llvm-mca -mtriple="${triple[$preset]}" -mcpu="$mcpu" "$copy" >&2; exit 1; }
    echo "$cycles $count ${calls:--}"
  done
  rm -f "$work"/copy*
}
# "MIN-MAX" of one column of the copies (MIN alone when they agree).
range() {
  sort -n -k"$1,$1" | awk -v k="$1" 'NR == 1 { lo = $k } { hi = $k } END { print (lo == hi ? lo : lo "-" hi) }'
}

echo "llvm-mca $(llvm-mca --version | awk '/LLVM version/ { print $NF }'), -mcpu=$mcpu; cycles per iteration of each loop's steady-state path"
printf '%-26s %-7s %9s %9s %6s %13s  %s\n' loop form 64-bit 32-bit 32/64 instructions "calls (32-bit)"
for loop in "${loops[@]}"; do
  IFS='|' read -r name functions forms <<<"$loop"
  for form in ${forms:-sse2 avx2 avx512}; do
    wide=$(measure windows-x64 "$form" "$name" "$functions")
    narrow=$(measure windows-x86 "$form" "$name" "$functions")
    c64=$(range 1 <<<"$wide") c32=$(range 1 <<<"$narrow")
    ratio=$(awk -v a="$(sort -n <<<"$wide" | head -1 | cut -d' ' -f1)" \
                -v b="$(sort -n <<<"$narrow" | head -1 | cut -d' ' -f1)" 'BEGIN { printf "%.2f", b / a }')
    calls=$(awk '{ print $3 }' <<<"$narrow" | sort -u | tr '\n' ' ')
    printf '%-26s %-7s %9s %9s %6s %13s  %s\n' "$name" "$form" "$c64" "$c32" "$ratio" \
      "$(range 2 <<<"$wide") / $(range 2 <<<"$narrow")" "$calls"
  done
done
