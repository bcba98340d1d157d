#!/usr/bin/env bash
# Cross-builds the Windows executables (presets windows-x86 and windows-x64), checks what the
# 32-bit ones are and what they import, and runs the 64-bit unit tests and one full benchmark
# under Wine. The 32-bit executables are built and inspected only: they need a kernel that runs
# 32-bit code.
set -euo pipefail
cd "$(dirname "$0")/.."

step_start=0
step() {
  step_start=$SECONDS
  echo "== windows: $*"
}
took() {
  echo "== windows: $* took $((SECONDS - step_start)) s"
}

step "packages"
# The -posix compilers that the toolchain files use (g++-mingw-w64-i686 and -x86-64 would bring the
# -win32 ones as well, twice the download), their binutils for objdump, and Wine. Without its
# preloader, Wine's loader fails to start about one process in three thousand ("failed to map the
# shared user data"), when a library lands on an address Windows reserves; the preloader keeps
# those addresses free before anything else is mapped.
packages=(cmake make file g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine wine64 wine64-preloader)
[ -f /usr/src/googletest/CMakeLists.txt ] || packages+=(googletest)
bash scripts/ensure-packages.sh "${packages[@]}"
took "packages"

jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2
for preset in windows-x86 windows-x64; do
  step "build $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  took "build $preset"
done

exe_of() {  # exe_of PRESET NAME: the path of the built NAME.exe
  find "build/$1" -name "$2.exe" -not -path '*/CMakeFiles/*' | head -n 1
}

fail() {
  echo "windows: FAILED: $*" >&2
  exit 1
}

# inspect EXE FILE-DESCRIPTION OBJDUMP: the file type, the imports the driver relies on, no DLL of the
# compiler's runtime (each .exe must run on its own), and the 1 MiB stack reservation.
inspect() {
  local exe=$1 kind=$2 objdump=$3
  [ -n "$exe" ] && [ -f "$exe" ] || fail "no executable to inspect ($kind)"
  file -b "$exe" | grep -q "^$kind" || fail "$exe is not a $kind: $(file -b "$exe")"
  local headers imports
  headers=$("$objdump" -p "$exe")
  # One "DLL:function" line per import.
  imports=$(awk '/DLL Name:/ { dll = toupper($3) } dll && NF >= 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print dll ":" $3 }' <<<"$headers")
  for want in KERNEL32.DLL:QueryPerformanceFrequency KERNEL32.DLL:QueryPerformanceCounter \
              USER32.DLL:MessageBoxA; do
    grep -qx "$want" <<<"$imports" || fail "$exe does not import $want"
  done
  if grep -iE '^(LIBSTDC|LIBGCC|LIBWINPTHREAD)' <<<"$imports" | head -n 1 | grep -q .; then
    fail "$exe needs a runtime DLL: $(grep -ioE '^LIB[^:]*' <<<"$imports" | sort -u | tr '\n' ' ')"
  fi
  grep -qE 'SizeOfStackReserve\s+0*100000$' <<<"$headers" || fail "$exe does not reserve 1 MiB of stack"
  echo "windows: $exe: $kind; imports from $(awk -F: '{print $1}' <<<"$imports" | sort -u | tr '\n' ' ')"
}

step "inspect"
pe32="PE32 executable (console) Intel 80386"
pe64="PE32+ executable (console) x86-64"
for name in sortbench; do
  inspect "$(exe_of windows-x86 "$name")" "$pe32" i686-w64-mingw32-objdump
  inspect "$(exe_of windows-x64 "$name")" "$pe64" x86_64-w64-mingw32-objdump
done
took "inspect"

# Wine, with the prefix that the windows-x64 build's CMake hands to every test run. The server
# stays up for the whole step, and the prefix's own processes are started once here with their
# output on /dev/null: started by a test instead, they would hold its output pipe open until the
# server ends, seconds after each test.
build64=build/windows-x64
wine=/usr/lib/wine/wine64
export WINEPREFIX="$PWD/$build64/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
trap '"$wineserver" -k 2>/dev/null || true' EXIT

step "wine start"
mkdir -p "$WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" wineboot </dev/null >/dev/null 2>&1
took "wine start (prefix $WINEPREFIX)"

step "unit tests under wine"
# Every test is a Wine process of its own, nearly a thousand in all. A test that fails is run
# again, once, on its own: the code under test is deterministic (a rerun has the same inputs and
# the same heap layout), so a fault in it fails again and ends the step, while a one-off failure of
# Wine itself (a process that ends before the test program starts) is reported here, with the
# first run's output above, and passes.
if ! ctest --preset windows-x64 -j "$jobs"; then
  echo "== windows: rerunning the failed tests once" >&2
  ctest --preset windows-x64 --rerun-failed --output-on-failure
  echo "windows: WARNING: the tests listed above failed once under Wine and passed when rerun" >&2
fi
took "unit tests under wine"

step "sortbench.exe under wine"
# A full run takes well under a minute; the limit turns a hang into a failure long before CI's own.
timeout 1200 bash tests/check_sortbench_output.sh "$wine" "$(exe_of windows-x64 sortbench)"
took "sortbench.exe under wine"
