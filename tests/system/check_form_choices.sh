#!/usr/bin/env bash
# Usage: check_form_choices.sh SORT_DIR CXX
# Every vector form's block of choices (the FormChoices at the top of sort/kernels_<set>.cpp) must
# name every choice, each in its place: the block as it stands compiles against form_choices.h,
# and the same block with any one choice left out, or with two neighbouring choices exchanged,
# does not. A form whose block is missing fails the check.
set -euo pipefail
sort_dir=$1 cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
check_name="form choices"
. "$(dirname "$0")/lib.sh"
# compiles FILE: whether the translation unit FILE compiles; without warnings, so that the types
# alone refuse a block (a warning about a missing initializer would hide a default).
compiles() {
  "$cxx" -std=c++17 -fsyntax-only -w -I"$sort_dir" "$1" 2>"$work/errors"
}
# unit ENTRIES...: a translation unit declaring a block with the given entry lines.
unit() {
  printf '#include "form_choices.h"\nnamespace {\nconstexpr FormChoices kChoices{\n'
  printf '%s\n' "$@"
  printf '};\n}  // namespace\nint main() { return kChoices.lanes == 0u; }\n'
}
# FormChoices' members, one a line: each form's block names them one a line too.
members=$(awk '/^struct FormChoices \{$/ { inside = 1; next }
               inside && /^};$/ { exit }
               inside && $1 !~ /^\/\// && /;$/ { n++ }
               END { print n + 0 }' "$sort_dir/form_choices.h")
[ "$members" -gt 0 ] || fail "no struct FormChoices in $sort_dir/form_choices.h"
for form in sse2 avx2 avx512 neon; do
  file=$sort_dir/kernels_$form.cpp
  need_file "$file"
  # The block's entries: its lines between the opening and the closing brace, comments left out.
  mapfile -t entries < <(awk '/^constexpr FormChoices k[A-Za-z0-9]*Choices\{$/ { inside = 1; next }
                              inside && /^};$/ { exit }
                              inside && $1 !~ /^\/\// { print }' "$file")
  [ "${#entries[@]}" -gt 0 ] || fail "$form: no block of choices in $file"
  [ "${#entries[@]}" -eq "$members" ] ||
    fail "$form: ${#entries[@]} lines of choices for the $members of FormChoices, one a line"
  unit "${entries[@]}" >"$work/whole.cpp"
  compiles "$work/whole.cpp" || fail "$form: its block does not compile: $(head -3 "$work/errors")"
  for ((i = 0; i < ${#entries[@]}; i++)); do
    unit "${entries[@]:0:i}" "${entries[@]:i+1}" >"$work/left_out.cpp"
    if compiles "$work/left_out.cpp"; then
      fail "$form: the block compiles without ${entries[i]}"
    fi
    if ((i + 1 < ${#entries[@]})); then
      unit "${entries[@]:0:i}" "${entries[i+1]}" "${entries[i]}" "${entries[@]:i+2}" \
        >"$work/exchanged.cpp"
      if compiles "$work/exchanged.cpp"; then
        fail "$form: the block compiles with ${entries[i]} and ${entries[i+1]} exchanged"
      fi
    fi
  done
  echo "form choices: $form: ${#entries[@]} choices, none can be left out or exchanged"
done
