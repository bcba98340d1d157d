#!/usr/bin/env bash
# Cross-builds the Windows executables (presets windows-x86 and windows-x64), checks what the
# 32-bit ones are and what they import, runs the unit tests and one full benchmark under Wine, and
# tries the console in a pseudo-terminal and the message box in a window system (Xvfb), in a Wine
# prefix on code page 932 and in one on another code page.
# The 32-bit executables run under 32-bit Wine: natively where this kernel runs 32-bit programs,
# otherwise, for root, through the user-mode emulator qemu-i386-static, which this script registers
# with the kernel's binfmt_misc for its own run and removes again on the way out.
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

# What the script starts or changes outside its build tree is undone on the way out, whether the
# checks passed or not: Wine's servers and processes and the Xvfb server (end_wine_and_x, below),
# then the emulator's binfmt_misc entry, then binfmt_misc itself if this run mounted it.
binfmt_dir=/proc/sys/fs/binfmt_misc
binfmt_entry=    # the entry this run registered
binfmt_mounted=  # yes when this run mounted binfmt_misc
wineserver=
prefixes_used=()
server_pids=()
xvfb_pid=
# Each Wine server is told to end with the Wine processes of its prefix, then ended by its process
# id, and so is the Xvfb server.
end_wine_and_x() {
  local prefix pid
  for prefix in "${prefixes_used[@]}"; do
    WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true
  done
  for pid in "${server_pids[@]}" $xvfb_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  prefixes_used=() server_pids=() xvfb_pid=
}
# The emulator's entry, removed; binfmt_misc unmounted if this run mounted it.
forget_emulator() {
  if [ -n "$binfmt_entry" ] && [ -e "$binfmt_dir/$binfmt_entry" ]; then
    echo -1 >"$binfmt_dir/$binfmt_entry" || echo "windows: could not remove $binfmt_dir/$binfmt_entry" >&2
  fi
  binfmt_entry=
  # Left mounted if something else registered an entry meanwhile.
  local file others=no
  for file in "$binfmt_dir"/*; do
    case ${file##*/} in register | status) ;; *) others=yes ;; esac
  done
  if [ "$binfmt_mounted" = yes ] && [ "$others" = no ]; then
    umount "$binfmt_dir" || echo "windows: could not unmount $binfmt_dir" >&2
  fi
  binfmt_mounted=
}
on_exit() {
  end_wine_and_x
  forget_emulator
}
trap on_exit EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# binfmt_entries_for PROGRAM: the enabled binfmt_misc entries whose magic matches PROGRAM's first
# bytes (as the kernel compares them: the bytes that the mask keeps), one name a line.
binfmt_entries_for() {
  local program=$1 entry state offset magic mask bytes i match
  [ "$(cat "$binfmt_dir/status" 2>/dev/null)" = enabled ] || return 0
  for entry in "$binfmt_dir"/*; do
    case ${entry##*/} in register | status) continue ;; esac
    state=$(head -n 1 "$entry")
    offset=$(awk '$1 == "offset" { print $2 }' "$entry")
    magic=$(awk '$1 == "magic" { print $2 }' "$entry")
    mask=$(awk '$1 == "mask" { print $2 }' "$entry")
    [ "$state" = enabled ] && [ -n "$magic" ] || continue
    [ -n "$mask" ] || mask=${magic//?/f}
    bytes=$(od -An -v -tx1 -j "${offset:-0}" -N $((${#magic} / 2)) "$program" | tr -d ' \n')
    [ "${#bytes}" -eq "${#magic}" ] || continue
    match=yes
    for ((i = 0; i < ${#magic}; i += 2)); do
      (((0x${bytes:i:2} ^ 0x${magic:i:2}) & 0x${mask:i:2})) && { match=no; break; }
    done
    [ "$match" = yes ] && echo "${entry##*/}"
  done
  return 0
}

step "32-bit support"
# Whether 32-bit x86 programs run here (some kernels are built or booted without them): a static
# i386 program that only exits with status 42, assembled and linked here. Where they do not, root
# can have them emulated: qemu-i386-static, registered for i386 ELF programs with binfmt_misc.
probe_dir=build/i386-probe  # not in /tmp, which may be mounted without the right to run programs
rm -rf "$probe_dir"
mkdir -p "$probe_dir"
if ! command -v as >/dev/null || ! command -v ld >/dev/null; then
  bash scripts/ensure-packages.sh binutils
fi
printf '.globl _start\n_start:\n  movl $1, %%eax\n  movl $42, %%ebx\n  int $0x80\n' >"$probe_dir/exit42.s"
# The vector forms of the sorts that this CPU (or the emulated one) runs, decided as the program's
# own start-up does (sort/sort_variants.cpp, GCC's __builtin_cpu_supports): the exit status is 64
# plus 1 for sse2, 2 for avx2 (the instructions, and the operating system saving the AVX state),
# 4 for avx512 (AVX-512F and BW, and the AVX-512 state saved).
cat >"$probe_dir/vector_forms.s" <<'ASM'
.globl _start
_start:
  xorl %edi, %edi          # the forms found
  movl $1, %eax
  cpuid
  btl $26, %edx            # SSE2
  jnc 1f
  orl $1, %edi
1:
  movl %ecx, %esi          # leaf 1's ECX, for OSXSAVE
  xorl %eax, %eax
  cpuid
  cmpl $7, %eax            # leaf 7 (AVX2, AVX-512) exists
  jb 9f
  btl $27, %esi            # OSXSAVE: XCR0 can be read
  jnc 9f
  xorl %ecx, %ecx
  xgetbv
  movl %eax, %ebp          # the register states the operating system saves
  movl $7, %eax
  xorl %ecx, %ecx
  cpuid
  movl %ebp, %eax
  andl $0x06, %eax         # SSE and AVX state
  cmpl $0x06, %eax
  jne 9f
  btl $5, %ebx             # AVX2
  jnc 2f
  orl $2, %edi
2:
  movl %ebp, %eax
  andl $0xe6, %eax         # and the opmask and ZMM state
  cmpl $0xe6, %eax
  jne 9f
  btl $16, %ebx            # AVX-512F
  jnc 9f
  btl $30, %ebx            # AVX-512BW
  jnc 9f
  orl $4, %edi
9:
  leal 64(%edi), %ebx
  movl $1, %eax
  int $0x80
ASM
for probe in exit42 vector_forms; do
  as --32 -o "$probe_dir/$probe.o" "$probe_dir/$probe.s"
  ld -m elf_i386 -o "$probe_dir/$probe" "$probe_dir/$probe.o"
done
# run_probe: sets probe_status and probe_error.
run_probe() {
  probe_status=0
  probe_error=$("$probe_dir/exit42" 2>&1) || probe_status=$?
}
run_probe
runs_32bit=no  # no, natively or emulated
emulator_note=
skip_reason=
if [ "$probe_status" -eq 42 ]; then
  entries=$(binfmt_entries_for "$probe_dir/exit42" | paste -sd ' ')
  if [ -n "$entries" ]; then
    runs_32bit=emulated
    interpreter=$(awk '$1 == "interpreter" { print $2 }' "$binfmt_dir/${entries%% *}")
    emulator_note="$interpreter, binfmt_misc entry $entries, registered before this run and left as it is"
  else
    runs_32bit=natively
  fi
else
  why=${probe_error##*: }
  why="this kernel does not run 32-bit programs (a static i386 program gave: ${why:-status $probe_status})"
  if [ "$(id -u)" -ne 0 ]; then
    skip_reason="$why, and only root can register an emulator for them"
  else
    bash scripts/ensure-packages.sh qemu-user-static
    qemu_i386=$(command -v qemu-i386-static) || fail "qemu-user-static has no qemu-i386-static"
    if ! mountpoint -q "$binfmt_dir"; then
      if mount_error=$(mount -t binfmt_misc binfmt_misc "$binfmt_dir" 2>&1); then
        binfmt_mounted=yes
      else
        skip_reason="$why, and binfmt_misc cannot be mounted on $binfmt_dir: $mount_error"
      fi
    fi
    if [ -z "$skip_reason" ]; then
      # The ELF header of an i386 program, executable or shared (type 2 or 3), as the emulator
      # packages register it. F: the kernel opens the emulator now, so it is found from any
      # mount namespace or chroot a Wine process may run in.
      entry=sortbench-qemu-i386-$$
      magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
      mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
      if register_error=$( (echo ":$entry:M::$magic:$mask:$qemu_i386:F" >"$binfmt_dir/register") 2>&1); then
        binfmt_entry=$entry
        run_probe
        if [ "$probe_status" -eq 42 ]; then
          runs_32bit=emulated
          emulator_note="$qemu_i386, binfmt_misc entry $entry, registered for this run only"
        else
          skip_reason="$why, and with $qemu_i386 registered it gave status $probe_status: ${probe_error:-no message}"
          forget_emulator
        fi
      else
        skip_reason="$why, and $qemu_i386 cannot be registered with binfmt_misc: ${register_error##*: }"
        forget_emulator
      fi
    fi
  fi
fi
case $runs_32bit in
  natively)
    echo "windows: 32-bit programs run natively: the 32-bit executables run under 32-bit Wine" ;;
  emulated)
    echo "windows: 32-bit programs run emulated ($emulator_note): the 32-bit executables run under 32-bit Wine on the emulator" ;;
  no)
    echo "windows: 32-bit runs SKIPPED: $skip_reason; the 32-bit executables are built and inspected only, and the console and box checks use the 64-bit ones" ;;
esac
# The forms the emulated CPU lacks, whose tests are left out under the emulator.
lacking_forms=()
if [ "$runs_32bit" = emulated ]; then
  forms_status=0
  "$probe_dir/vector_forms" || forms_status=$?
  [ "$forms_status" -ge 64 ] && [ "$forms_status" -lt 72 ] ||
    fail "the vector form probe ended with status $forms_status"
  form_bit=1
  for form in sse2 avx2 avx512; do
    (((forms_status - 64) & form_bit)) || lacking_forms+=("$form")
    form_bit=$((form_bit * 2))
  done
fi
rm -rf "$probe_dir"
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
if [ "$runs_32bit" != no ]; then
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

exe_of() {  # exe_of PRESET NAME: the path of the built NAME.exe (not a packaged copy)
  find "build/$1" -name "$2.exe" -not -path '*/CMakeFiles/*' -not -path '*/_CPack_Packages/*' \
    -not -path '*/package-check/*' | head -n 1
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

step "packages"
# Each build's ZIP as a user downloads it (tests/check_windows_package.sh checks its name and files
# and unpacks it); the full benchmark runs below are of the unpacked sortbench.exe.
declare -A packaged_exe
for preset in windows-x86 windows-x64; do
  if [ "$preset" = windows-x86 ]; then target=win32; else target=win64; fi
  packaged_exe[$preset]=$(bash tests/check_windows_package.sh "build/$preset" "$target") ||
    fail "the $target package"
  echo "windows: $target package unpacked: ${packaged_exe[$preset]}"
done
took "packages"

# Wine. Each prefix gets a server of its own, started here so that its process id is known and kept
# up until the script ends (end_wine_and_x ends them).
wineserver=/usr/lib/wine/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver)
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY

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

# emulated_unit_tests PRESET PREFIX WINE: the preset's unit tests under Wine on the emulator, where
# a Wine process costs about a second: each GoogleTest program runs once, whole, the programs side
# by side, and CTest runs only the other tests. The tests of the vector forms that the emulated CPU
# lacks are left out: such a test skips itself, and under the emulator a GoogleTest test that skips
# or fails ends its Wine process with a crash right after its message (a fault of the emulator with
# Wine, which a test program of one skipped test shows as well), so one skip would end the whole
# program. A test that fails still shows as a failure.
emulated_unit_tests() {
  local preset=$1 prefix=$2 wine=$3 filter=() form programs program log pids=() i failed=()
  if [ "${#lacking_forms[@]}" -gt 0 ]; then
    filter=("--gtest_filter=-$(printf '*%s*:' "${lacking_forms[@]}" | sed 's/:$//')")
    echo "windows: left out under the emulator: the tests of the ${lacking_forms[*]} form of the sorts (${filter[0]}), which the emulated CPU does not run"
  fi
  ctest --preset "$preset" -LE googletest
  mapfile -t programs < <(bash scripts/googletest-programs.sh "build/$preset")
  [ "${#programs[@]}" -gt 0 ] || fail "CTest lists no GoogleTest program in build/$preset"
  for program in "${programs[@]}"; do
    log=$program.emulated.log
    (cd "$(dirname "$program")" &&
       WINEPREFIX=$prefix timeout 900 "$wine" "$program" "${filter[@]}" </dev/null >"$log" 2>&1) &
    pids+=($!)
  done
  for i in "${!programs[@]}"; do
    program=${programs[i]} log=${programs[i]}.emulated.log
    if wait "${pids[i]}" && grep -q '^\[  PASSED  \]' "$log" && ! grep -q '^\[  FAILED  \]' "$log"; then
      echo "windows: ${program##*/}: $(grep '^\[==========\]' "$log" | tail -n 1 | sed 's/^\[=*\] //'), all passed"
    else
      cat "$log" >&2
      failed+=("${program##*/}")
    fi
  done
  [ "${#failed[@]}" -eq 0 ] || fail "unit tests under the emulator: ${failed[*]} (output above)"
}

wine64=/usr/lib/wine/wine64
wine32=/usr/lib/wine/wine
bitness=(64)
[ "$runs_32bit" != no ] && bitness=(32 64)
full_run_pid=
for bits in "${bitness[@]}"; do
  if [ "$bits" = 32 ]; then preset=windows-x86 wine=$wine32; else preset=windows-x64 wine=$wine64; fi
  [ -x "$wine" ] || fail "no $wine"
  # The prefix that the preset's CMake hands to every test run.
  prefix=$PWD/build/$preset/wineprefix
  emulated=no
  [ "$bits" = 32 ] && [ "$runs_32bit" = emulated ] && emulated=yes

  step "wine start ($bits-bit)"
  start_server "$prefix"
  create_prefix "$prefix" "$wine"
  took "wine start ($bits-bit, prefix $prefix)"

  step "unit tests under wine ($bits-bit)"
  if [ "$emulated" = yes ]; then
    emulated_unit_tests "$preset" "$prefix" "$wine"
  else
    unit_tests "$preset"
  fi
  took "unit tests under wine ($bits-bit)"

  step "sortbench.exe under wine ($bits-bit)"
  # A full run takes well under a minute; the limit turns a hang into a failure long before CI's own.
  # On the emulator it takes minutes (the early stop, replace faster, comes after about 60000
  # records), one core: it goes on beside the steps below, and the script waits for it at the end.
  # The run is of the exe unpacked from the preset's ZIP.
  full_run=(timeout 1200 bash tests/check_sortbench_output.sh "$wine" "${packaged_exe[$preset]}")
  if [ "$emulated" = yes ]; then
    full_run_log=$PWD/build/$preset/full-run.log
    WINEPREFIX=$prefix "${full_run[@]}" >"$full_run_log" 2>&1 &
    full_run_pid=$! full_run_start=$SECONDS
    took "sortbench.exe under wine ($bits-bit; started, going on beside the next steps)"
  else
    WINEPREFIX=$prefix "${full_run[@]}"
    took "sortbench.exe under wine ($bits-bit)"
  fi
done

# The console and the message box as a user meets them, with the 32-bit executables where they run;
# on the emulator, where a whole console run takes minutes, the 32-bit ones in the code page 932
# prefix and the 64-bit ones in the other.
declare -A check_bits=([C.UTF-8]=64 [ja_JP.UTF-8]=64)
if [ "$runs_32bit" = natively ]; then
  check_bits=([C.UTF-8]=32 [ja_JP.UTF-8]=32)
elif [ "$runs_32bit" = emulated ]; then
  check_bits[ja_JP.UTF-8]=32
fi
# check_setup LOCALE: sets preset and wine for the locale's checks.
check_setup() {
  if [ "${check_bits[$1]}" = 32 ]; then preset=windows-x86 wine=$wine32; else preset=windows-x64 wine=$wine64; fi
}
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
  check_setup "$locale"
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
  check_setup "$locale"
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
  check_setup "$locale"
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
  check_setup "$locale"
  step "message box in a window system ($locale, $preset)"
  DISPLAY=$display LANG=$locale LOCPATH=$locale_dir WINEPREFIX=$tries/prefix-$locale \
    bash tests/check_message_box.sh "$tries/$locale/box" "$wine" \
    "$(exe_of "$preset" sortbench_failing_once)"
  took "message box in a window system ($locale; screenshots in $tries/$locale/box)"
done

if [ -n "$full_run_pid" ]; then
  step "sortbench.exe under wine (32-bit, emulated), to its end"
  full_run_status=0
  wait "$full_run_pid" || full_run_status=$?
  cat "$full_run_log"
  [ "$full_run_status" -eq 0 ] || fail "the full 32-bit run under the emulator (log: $full_run_log)"
  echo "windows: the full 32-bit run under the emulator took $((SECONDS - full_run_start)) s"
  took "sortbench.exe under wine (32-bit, emulated), to its end"
fi
