#!/usr/bin/env bash
# Usage: compare-builds.sh [ROUNDS]
# Times the whole program, as a user runs it, in four builds on this machine: Linux x86-64
# (preset release), 32-bit Linux (linux-x86), 64-bit Windows under Wine (windows-x64) and 32-bit
# Windows under 32-bit Wine (windows-x86). Each build's sortbench is built first (its preset
# configured where it is not yet); then ROUNDS rounds (3 by default), each running the four one
# after the other, so that a drift of the machine touches them alike. Prints the CPU, every run's
# table, and per data count the median over the rounds of each build's average time per sort and
# the ratios between the builds (scripts/build-ratios.py). Pin it to cores of its own, e.g.
#   taskset -c 2 bash scripts/compare-builds.sh 3
# (Wine's server, started here, runs on those cores too). The 32-bit programs must run natively:
# under an emulator their times say nothing, and the script stops.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "usage: $0 [ROUNDS]" >&2; exit 2; }

# What the presets need (the Windows targets bring both mingw-w64 compilers and both Wines).
bash scripts/install-packages.sh linux-x86 windows-x86
bash scripts/ensure-packages.sh g++  # the x86-64 Linux build (preset release)

for entry in /proc/sys/fs/binfmt_misc/*; do
  [ -f "$entry" ] || continue
  if grep -qx enabled "$entry" 2>/dev/null && grep -q '^interpreter .*qemu-i386' "$entry"; then
    echo "compare-builds: 32-bit programs run on an emulator here ($entry): no figure" >&2
    exit 1
  fi
done

builds=(linux-x64 linux-x86 windows-x64 windows-x86)
declare -A preset=([linux-x64]=release [linux-x86]=linux-x86 [windows-x64]=windows-x64
                   [windows-x86]=windows-x86)
declare -A program=([linux-x64]=build/release/bench/sortbench
                    [linux-x86]=build/linux-x86/bench/sortbench
                    [windows-x64]=build/windows-x64/bench/sortbench.exe
                    [windows-x86]=build/windows-x86/bench/sortbench.exe)
declare -A loader=([windows-x64]=/usr/lib/wine/wine64 [windows-x86]=/usr/lib/wine/wine)
mkdir -p build
for build in "${builds[@]}"; do
  p=${preset[$build]}
  if [ ! -f "build/$p/CMakeCache.txt" ]; then
    cmake --preset "$p" >"build/$p.configure.log" 2>&1 || { cat "build/$p.configure.log" >&2; exit 1; }
  fi
  cmake --build --preset "$p" --target sortbench -j2 >&2
done

work=build/compare-builds
rm -rf "$work"
mkdir -p "$work"
# A prefix per Wine, its server up for the whole comparison (the fixture the tests use), ended on
# the way out.
prefixes=()
cleanup() {
  local prefix
  for prefix in "${prefixes[@]}"; do
    bash tests/fixtures/wine_prefix.sh cleanup "$prefix" >/dev/null 2>&1 || true
  done
}
trap cleanup EXIT
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe="
unset DISPLAY
for build in windows-x64 windows-x86; do
  prefix=$PWD/$work/prefix-$build
  prefixes+=("$prefix")
  WINEPREFIX=$prefix bash tests/fixtures/wine_prefix.sh setup "$prefix" "${loader[$build]}" >&2
done

echo "CPU: $(/usr/bin/python3 scripts/suite_runs.py cpu); cores $(taskset -pc $$ | sed 's/.*: //')"
echo "$(/usr/lib/wine/wine --version 2>/dev/null || echo 'Wine: version unknown')"
tables=$work/tables.txt
: >"$tables"
for ((round = 1; round <= rounds; round++)); do
  for build in "${builds[@]}"; do
    out=$work/run-$round-$build.txt
    case $build in
      windows-*)
        WINEPREFIX=$PWD/$work/prefix-$build \
          bash tests/runners/run_under_wine.sh "${loader[$build]}" "${program[$build]}" \
          </dev/null >"$out" ;;
      *) "${program[$build]}" </dev/null >"$out" ;;
    esac
    # The last table of the run: the average time per sort of each data count.
    tr -d '\r' <"$out" | awk -v round="$round" -v build="$build" '
      /^data count/ { n = 0; delete rows; next }
      $1 ~ /^[0-9]+$/ && NF == 3 { rows[++n] = $0 }
      END { for (i = 1; i <= n; i++) { split(rows[i], f, " "); print round, build, f[1], f[2], f[3] } }
    ' >>"$tables"
    echo "round $round: $build done" >&2
  done
done
/usr/bin/python3 scripts/build-ratios.py "$tables"
