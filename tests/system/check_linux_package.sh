#!/usr/bin/env bash
# Usage: check_linux_package.sh BUILD_DIR WORK_DIR VERSION EXPECTED_TREE SORTBENCH
# Makes the build's binary package with cpack in WORK_DIR, emptied first, and checks it as a user
# meets it: its name is sortbench-VERSION-Linux-MACHINE.tar.gz (MACHINE as uname -m gives it), it
# unpacks into one folder of that name holding exactly the files listed in EXPECTED_TREE, its
# program is the build's (SORTBENCH), its licence the project's LICENSE and its run viewer
# viewer/runs.html.
set -euo pipefail
build=$1
work=$2
version=$3
expected=$4
build_program=$5

. "$(dirname "$0")/lib.sh"

rm -rf "$work"
mkdir -p "$work"
if ! cpack --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack in $build"
fi
name=sortbench-$version-Linux-$(uname -m)
made=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$work/cpack.log")
[ "$made" = "$work/$name.tar.gz" ] || fail "cpack made '$made', expected $work/$name.tar.gz"

# Every entry lies in the one folder; the files below it are the expected ones.
entries=$(tar -tzf "$made")
outside=$(grep -v "^$name/" <<<"$entries" || true)
[ -z "$outside" ] || fail "entries outside $name/: $outside"
if ! diff -u "$expected" <(grep -v '/$' <<<"$entries" | sed "s|^$name/||" | LC_ALL=C sort); then
  fail "the files in $made (+) differ from $expected (-)"
fi

mkdir "$work/unpacked"
tar -xzf "$made" -C "$work/unpacked"
program=$work/unpacked/$name/bin/sortbench
[ -x "$program" ] || fail "$program is not executable"
cmp "$program" "$build_program" || fail "the packaged sortbench is not the build's"
cmp "$(dirname "$0")/../../LICENSE" "$work/unpacked/$name/share/doc/sortbench/LICENSE" ||
  fail "the packaged LICENSE is not the project's"
cmp "$(dirname "$0")/../../viewer/runs.html" "$work/unpacked/$name/share/doc/sortbench/runs.html" ||
  fail "the packaged runs.html is not viewer/runs.html"
echo "$made holds the expected files"
