#!/usr/bin/env bash
# Usage: check_windows_package.sh BUILD_DIR win32|win64 VERSION SORTBENCH_EXE
# Makes the Windows build's ZIP with cpack in BUILD_DIR and checks it as a user meets it: its name
# is sortbench-VERSION-win32.zip or -win64.zip (VERSION the project's, as CMake has it), it holds
# one folder of that name with exactly sortbench.exe, the build's own (SORTBENCH_EXE), README.txt,
# which is packaging/README-windows.txt with the version filled in, and LICENSE.txt, which is
# LICENSE, both in UTF-8 with CRLF line ends, and runs.html, the run viewer viewer/runs.html. Unpacks it into BUILD_DIR/package-check/unpacked,
# emptied first, for the full run (the test sortbench_output, which needs this one as its
# fixture).
set -euo pipefail
build=$(cd "$1" && pwd)
target=$2 version=$3 build_exe=$4
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
check_name="windows package"
. "$(dirname "$0")/lib.sh"

case $target in
  win32 | win64) ;;
  *) fail "the target must be win32 or win64, not '$target'" ;;
esac
name=sortbench-$version-$target

check=$build/package-check
rm -rf "$check"
mkdir -p "$check/unpacked"
if ! (cd "$build" && cpack) >"$check/cpack.log" 2>&1; then
  cat "$check/cpack.log"
  fail "cpack in $build"
fi
made=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$check/cpack.log")
[ "$made" = "$build/$name.zip" ] || fail "cpack made '$made', expected $build/$name.zip"

# CMake reads ZIP files itself, so no unzip is needed.
listing=$(cmake -E tar tf "$made" | grep -v '/$' | LC_ALL=C sort)
want=$(printf '%s\n' "$name/LICENSE.txt" "$name/README.txt" "$name/runs.html" "$name/sortbench.exe")
[ "$listing" = "$want" ] || fail "$made holds"$'\n'"$listing"$'\n'"expected"$'\n'"$want"
(cd "$check/unpacked" && cmake -E tar xf "$made")
folder=$check/unpacked/$name

exe=$folder/sortbench.exe
cmp "$exe" "$build_exe" || fail "the packaged sortbench.exe is not the build's"

# check_crlf_text FILE: CRLF everywhere (no LF without a CR before it, no CR without an LF after
# it, a CRLF at the end) and UTF-8.
check_crlf_text() {
  local bare_lf
  bare_lf=$(LC_ALL=C grep -c -e $'[^\r]$' -e '^$' "$1" || true)
  [ "$bare_lf" -eq 0 ] || fail "$1 has $bare_lf lines that do not end in CRLF"
  [ "$(tr -cd '\r' <"$1" | wc -c)" -eq "$(tr -cd '\n' <"$1" | wc -c)" ] ||
    fail "$1 has a CR that does not end a line"
  [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$1 does not end in CRLF"
  iconv -f UTF-8 -t UTF-8 "$1" >/dev/null || fail "$1 is not UTF-8"
}

readme=$folder/README.txt
check_crlf_text "$readme"
diff <(sed "s/@PROJECT_VERSION@/$version/g" "$source_dir/packaging/README-windows.txt") \
  <(tr -d '\r' <"$readme") || fail "$readme is not packaging/README-windows.txt for $version"
licence=$folder/LICENSE.txt
check_crlf_text "$licence"
diff "$source_dir/LICENSE" <(tr -d '\r' <"$licence") || fail "$licence is not LICENSE"
cmp "$source_dir/viewer/runs.html" "$folder/runs.html" || fail "$folder/runs.html is not viewer/runs.html"

echo "windows package: $made holds $name/sortbench.exe, README.txt and LICENSE.txt (CRLF, UTF-8) and runs.html, unpacked in $folder"
