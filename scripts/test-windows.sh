#!/usr/bin/env bash
# Cross-builds the Windows executables (presets windows-x86 and windows-x64), checks what the
# 32-bit ones are and what they import, runs the unit tests and one full benchmark under Wine (the
# 32-bit ones under 32-bit Wine when this kernel runs 32-bit programs), and tries the console in a
# pseudo-terminal and the message box in a window system (Xvfb), in a Wine prefix on code page 932
# and in one on another code page.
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

fail() {
  echo "windows: FAILED: $*" >&2
  exit 1
}

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

step "32-bit support"
# Whether this kernel runs 32-bit x86 programs (some kernels are built or booted without them): a
# static i386 program that only exits with status 42, assembled and linked here.
probe_dir=build/i386-probe  # not in /tmp, which may be mounted without the right to run programs
rm -rf "$probe_dir"
mkdir -p "$probe_dir"
if ! command -v as >/dev/null || ! command -v ld >/dev/null; then
  bash scripts/ensure-packages.sh binutils
fi
printf '.globl _start\n_start:\n  movl $1, %%eax\n  movl $42, %%ebx\n  int $0x80\n' >"$probe_dir/exit42.s"
as --32 -o "$probe_dir/exit42.o" "$probe_dir/exit42.s"
ld -m elf_i386 -o "$probe_dir/exit42" "$probe_dir/exit42.o"
probe_status=0
probe_error=$("$probe_dir/exit42" 2>&1) || probe_status=$?
rm -rf "$probe_dir"
if [ "$probe_status" -eq 42 ]; then
  runs_32bit=yes
  echo "windows: this kernel runs 32-bit programs: the 32-bit executables run under 32-bit Wine"
else
  runs_32bit=no
  why=${probe_error##*: }
  echo "windows: 32-bit runs SKIPPED: this kernel does not run 32-bit programs (a static i386 program gave: ${why:-status $probe_status}); the 32-bit executables are built and inspected only, and the console and box checks use the 64-bit ones"
fi
took "32-bit support"

step "packages"
# The -posix compilers that the toolchain files use (g++-mingw-w64-i686 and -x86-64 would bring the
# -win32 ones as well, twice the download), their binutils for objdump, and Wine. Without its
# preloader, Wine's loader fails to start about one process in three thousand ("failed to map the
# shared user data"), when a library lands on an address Windows reserves; the preloader keeps
# those addresses free before anything else is mapped.
# The console and box checks need a pseudo-terminal (script, always there), the glibc locale
# sources for a Japanese locale (locales), Xvfb, xdotool, ImageMagick's import for screenshots, and
# a font with Japanese characters, without which the box's text shows as empty squares.
packages=(cmake make file g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
          binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 wine wine64 wine64-preloader
          locales xvfb xdotool imagemagick fonts-vlgothic)
[ -f /usr/src/googletest/CMakeLists.txt ] || packages+=(googletest)
if [ "$runs_32bit" = yes ]; then
  # Debian's 32-bit Wine comes from the i386 architecture, with its own preloader.
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386  # ensure-packages.sh then reads the package lists again
  fi
  packages+=(wine32:i386 wine32-preloader:i386)
fi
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

step "plain CMake with the toolchain files"
# As a CMake user would try it, without the presets: configuring must succeed (the micro-benchmarks,
# which have no Windows Google Benchmark, are left out with a message).
for toolchain in mingw-i686 mingw-x86_64; do
  dir=build/plain-$toolchain
  rm -rf "$dir"
  if ! cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="cmake/toolchains/$toolchain.cmake" \
      >"$dir.log" 2>&1; then
    cat "$dir.log" >&2
    fail "plain CMake with cmake/toolchains/$toolchain.cmake"
  fi
done
took "plain CMake with the toolchain files"

exe_of() {  # exe_of PRESET NAME: the path of the built NAME.exe
  find "build/$1" -name "$2.exe" -not -path '*/CMakeFiles/*' | head -n 1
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
              USER32.DLL:MessageBoxA USER32.DLL:MessageBoxW; do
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

# Wine. Each prefix gets a server of its own, started here so that its process id is known and kept
# up until the script ends. On the way out, whether the checks passed or not, each server is told
# to end with the Wine processes of its prefix, then ended by its process id, and so is the Xvfb
# server started below.
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
prefixes_used=()
server_pids=()
xvfb_pid=
end_wine_and_x() {
  local prefix pid
  for prefix in "${prefixes_used[@]}"; do
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  done
  for pid in "${server_pids[@]}" $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
trap end_wine_and_x EXIT

# start_server PREFIX: starts PREFIX's server in the foreground of a job of this script and waits
# until it listens: Wine's socket for a prefix is server-DEVICE-INODE/socket (the prefix's device and
# inode) in /tmp/.wine-UID, or in a /tmp/wine-XXXXXX of its own in Debian's build. When a server for
# the prefix runs already, that one serves, and the new one ends at once.
start_server() {
  local prefix=$1 server i socket
  mkdir -p "$prefix"
  prefixes_used+=("$prefix")
  WINEPREFIX=$prefix "$wineserver" -f -p </dev/null >/dev/null 2>&1 &
  server_pids+=($!)
  server=$(printf 'server-%x-%x' $(stat -c '%d %i' "$prefix"))
  for ((i = 0; i < 100; i++)); do
    for socket in /tmp/.wine-"$(id -u)"/"$server"/socket /tmp/wine-*/"$server"/socket; do
      [ -S "$socket" ] && return 0
    done
    sleep 0.1
  done
}

# create_prefix PREFIX WINE: creates the prefix if it is new, and starts its own processes once here
# with their output on /dev/null: started by a test instead, they would hold its output pipe open
# until the server ends, seconds after each test.
create_prefix() {
  WINEPREFIX=$1 "$2" wineboot </dev/null >/dev/null 2>&1
}

# unit_tests PRESET: the preset's unit tests under Wine. Every test is a Wine process of its own,
# nearly a thousand in all. A test that fails is run again, once, on its own: the code under test
# is deterministic (a rerun has the same inputs and the same heap layout), so a fault in it fails
# again and ends the step, while a one-off failure of Wine itself (a process that ends before the
# test program starts) is reported here, with the first run's output above, and passes.
unit_tests() {
  if ! ctest --preset "$1" -j "$jobs"; then
    echo "== windows: rerunning the failed tests once" >&2
    ctest --preset "$1" --rerun-failed --output-on-failure
    echo "windows: WARNING: the tests listed above failed once under Wine and passed when rerun" >&2
  fi
}

wine64=/usr/lib/wine/wine64
wine32=/usr/lib/wine/wine
bitness=(64)
[ "$runs_32bit" = yes ] && bitness=(32 64)
for bits in "${bitness[@]}"; do
  if [ "$bits" = 32 ]; then preset=windows-x86 wine=$wine32; else preset=windows-x64 wine=$wine64; fi
  [ -x "$wine" ] || fail "no $wine"
  # The prefix that the preset's CMake hands to every test run.
  prefix=$PWD/build/$preset/wineprefix

  step "wine start ($bits-bit)"
  start_server "$prefix"
  create_prefix "$prefix" "$wine"
  took "wine start ($bits-bit, prefix $prefix)"

  step "unit tests under wine ($bits-bit)"
  unit_tests "$preset"
  took "unit tests under wine ($bits-bit)"

  step "sortbench.exe under wine ($bits-bit)"
  # A full run takes well under a minute; the limit turns a hang into a failure long before CI's own.
  WINEPREFIX=$prefix timeout 1200 bash tests/check_sortbench_output.sh "$wine" "$(exe_of "$preset" sortbench)"
  took "sortbench.exe under wine ($bits-bit)"
done

# The console and the message box as a user meets them, with the 32-bit executables where they run.
if [ "$runs_32bit" = yes ]; then preset=windows-x86 wine=$wine32; else preset=windows-x64 wine=$wine64; fi
tries=$PWD/build/windows-tries

step "locales and prefixes"
# Wine's console converts to the terminal's character set through the glibc locale, so the
# Japanese locale must exist; it is compiled into the build tree (LOCPATH), leaving the system's
# locales alone. Wine takes its code pages from the locale when it creates a prefix: one prefix per
# locale. Each prefix draws its windows' frames itself ("Managed" off), as Windows does, since no
# window manager runs on Xvfb.
locale_dir=$tries/locale
if [ ! -f "$locale_dir/ja_JP.UTF-8/LC_CTYPE" ]; then
  mkdir -p "$locale_dir"
  localedef -i ja_JP -f UTF-8 "$locale_dir/ja_JP.UTF-8" ||
    [ -f "$locale_dir/ja_JP.UTF-8/LC_CTYPE" ] || fail "cannot compile the ja_JP.UTF-8 locale"
fi
locales=(C.UTF-8 ja_JP.UTF-8)
# The two prefixes are made side by side: Wine spends most of that time waiting.
creators=()
for locale in "${locales[@]}"; do
  prefix=$tries/prefix-$locale
  start_server "$prefix"
  (
    export LANG=$locale LOCPATH=$locale_dir WINEPREFIX=$prefix
    create_prefix "$prefix" "$wine"
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
  ) &
  creators+=($!)
done
for pid in "${creators[@]}"; do
  wait "$pid" || fail "could not make the Wine prefixes in $tries"
done
for locale in "${locales[@]}"; do
  acp=$(LANG=$locale LOCPATH=$locale_dir WINEPREFIX=$tries/prefix-$locale "$wine" reg query \
          'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP </dev/null 2>/dev/null |
        awk '$1 == "ACP" { print $3 }' | tr -d '\r')
  if [ "$locale" = ja_JP.UTF-8 ]; then
    [ "$acp" = 932 ] || fail "the prefix for $locale has ANSI code page '$acp', expected 932"
  else
    [ -n "$acp" ] && [ "$acp" != 932 ] ||
      fail "the prefix for $locale has ANSI code page '$acp', expected one other than 932"
  fi
  echo "windows: prefix for $locale: ANSI code page $acp"
done
took "locales and prefixes"

for locale in "${locales[@]}"; do
  step "console in a terminal ($locale, $preset)"
  LANG=$locale LOCPATH=$locale_dir WINEPREFIX=$tries/prefix-$locale \
    bash tests/check_console_run.sh "$tries/$locale/console" "$wine" "$(exe_of "$preset" sortbench)"
  took "console in a terminal ($locale)"
done

step "Xvfb"
display_file=$tries/xvfb-display
mkdir -p "$tries"
rm -f "$display_file"
Xvfb -displayfd 3 -nolisten tcp -screen 0 800x600x24 3>"$display_file" >"$tries/xvfb.log" 2>&1 &
xvfb_pid=$!
for ((i = 0; i < 100; i++)); do
  [ -s "$display_file" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$tries/xvfb.log")"
  sleep 0.1
done
[ -s "$display_file" ] || fail "Xvfb gave no display within 10 s"
display=:$(head -n 1 "$display_file")
took "Xvfb (display $display)"

for locale in "${locales[@]}"; do
  step "message box in a window system ($locale, $preset)"
  DISPLAY=$display LANG=$locale LOCPATH=$locale_dir WINEPREFIX=$tries/prefix-$locale \
    bash tests/check_message_box.sh "$tries/$locale/box" "$wine" \
    "$(exe_of "$preset" sortbench_failing_once)"
  took "message box in a window system ($locale; screenshots in $tries/$locale/box)"
done
