#!/usr/bin/env bash
# Usage: install-packages.sh TARGET...
# Installs with apt-get (through ensure-packages.sh) the Debian packages that building and testing
# each TARGET needs, those missing only:
#   linux        the x86-64 Linux build and its tests (Highway for the sweep's reference line), the
#                sanitizer build and the fuzzers, and for the run viewer's check Chromium, its
#                driver, python3-selenium and a font with the Japanese characters
#   cpu-levels   qemu-x86_64-static, for the ci build's tests as lower x86-64 CPU levels
#   aarch64      the AArch64 cross compiler, GoogleTest's sources and qemu-aarch64-static
#   windows-x64  the mingw-w64 -posix compilers and their binutils, GoogleTest's sources, 64-bit
#                Wine with its preloader, for the console and box checks the glibc locale
#                sources, Xvfb, xdotool, ImageMagick and a font with the Japanese characters, and
#                for the run viewer's check of the ZIP's page Chromium, its driver and selenium
#   windows-x86  as windows-x64, and Debian's 32-bit Wine (architecture i386, added if missing)
#   linux-x86    the 32-bit x86 Linux cross compiler, GoogleTest's sources, Google Benchmark of
#                architecture i386 (added if missing) and qemu-i386-static, for a kernel that runs
#                no 32-bit program
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian's packages of architecture i386 installable beside the machine's own; ensure-packages.sh
# then reads the package lists again.
add_i386_architecture() {
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo dpkg --add-architecture i386
  fi
}

packages=()
for target in "$@"; do
  case $target in
    linux)
      # python3 (the system's, /usr/bin/python3) runs the suite's commands; libbenchmark-tools
      # brings compare.py, whose U test needs python3-scipy.
      packages+=(cmake make g++ libgtest-dev libbenchmark-dev libhwy-dev clang-format gnuplot-nox
                 file python3 libbenchmark-tools python3-scipy chromium chromium-driver
                 python3-selenium fonts-vlgothic) ;;
    cpu-levels)
      packages+=(qemu-user-static) ;;
    aarch64)
      # The cross compiler brings its binutils (objdump) and the target's C and C++ libraries,
      # which qemu loads from /usr/aarch64-linux-gnu.
      packages+=(cmake make file g++-aarch64-linux-gnu qemu-user-static googletest) ;;
    windows-x64 | windows-x86)
      # The -posix compilers that the toolchain files use (g++-mingw-w64-i686 and -x86-64 would
      # bring the -win32 ones as well, twice the download). Without its preloader, Wine's loader
      # fails to start about one process in three thousand ("failed to map the shared user
      # data"), when a library lands on an address Windows reserves; the preloader keeps those
      # addresses free before anything else is mapped.
      packages+=(cmake make file g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
                 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64 googletest
                 wine wine64 wine64-preloader locales xvfb xdotool imagemagick fonts-vlgothic
                 chromium chromium-driver python3-selenium)
      if [ "$target" = windows-x86 ]; then
        # Debian's 32-bit Wine comes from the i386 architecture, with its own preloader.
        add_i386_architecture
        packages+=(wine32:i386 wine32-preloader:i386)
      fi ;;
    linux-x86)
      # The cross compiler, not g++-multilib (g++ -m32), which would remove the AArch64 one.
      # Google Benchmark's i386 package brings the loader and the C and C++ libraries of the
      # i386 architecture, which the programs load, natively and under qemu-i386 alike.
      add_i386_architecture
      packages+=(cmake make file g++-i686-linux-gnu googletest qemu-user-static
                 libbenchmark-dev:i386) ;;
    *)
      echo "install-packages: unknown target $target" >&2
      exit 2 ;;
  esac
done
bash scripts/ensure-packages.sh "${packages[@]}"
