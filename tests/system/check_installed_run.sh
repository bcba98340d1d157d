#!/usr/bin/env bash
# Usage: check_installed_run.sh BUILD_DIR WORK_DIR EXPECTED_TREE
# Installs the build into WORK_DIR/prefix, emptied first, as a user would (cmake --install), checks
# that it holds exactly the files listed in EXPECTED_TREE (paths below the prefix, one a line), that
# the installed licence is the project's LICENSE, the run viewer viewer/runs.html, and the installed
# README's relative links lead to installed files, and runs the installed benchmark in full through check_sortbench_output.sh.
set -euo pipefail
build=$1
work=$2
expected=$3
. "$(dirname "$0")/lib.sh"

prefix=$work/prefix
rm -rf "$prefix"
mkdir -p "$prefix"
if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install $build --prefix $prefix"
fi

if ! diff -u "$expected" <(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); then
  fail "the installed files (+) differ from $expected (-)"
fi
[ -x "$prefix/bin/sortbench" ] || fail "$prefix/bin/sortbench is not executable"

cmp "$(dirname "$0")/../../LICENSE" "$prefix/share/doc/sortbench/LICENSE" ||
  fail "the installed LICENSE is not the project's"
cmp "$(dirname "$0")/../../viewer/runs.html" "$prefix/share/doc/sortbench/runs.html" ||
  fail "the installed runs.html is not viewer/runs.html"

# Every relative link of the installed README leads to an installed file.
readme=$prefix/share/doc/sortbench/README.md
while read -r target; do
  [ -e "$(dirname "$readme")/${target%%#*}" ] ||
    fail "the installed README links to $target, which is not installed"
done < <(grep -oE '\]\([^)]+\)' "$readme" | sed -E 's/^\]\((.*)\)$/\1/' | grep -vE '^[a-z]+:')

bash "$(dirname "$0")/check_sortbench_output.sh" "$prefix/bin/sortbench"
