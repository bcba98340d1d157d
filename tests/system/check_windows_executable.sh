#!/usr/bin/env bash
# Usage: check_windows_executable.sh EXE FILE-DESCRIPTION OBJDUMP
# Checks a built Windows executable as file(1) and the target's objdump see it: the file type
# (e.g. "PE32 executable (console) Intel 80386"), the imports the driver relies on (the counter's
# QueryPerformanceFrequency and QueryPerformanceCounter, the box's MessageBoxA and MessageBoxW), no
# DLL of the compiler's runtime (each .exe runs on its own) and the 1 MiB stack reservation.
set -euo pipefail
exe=$1 kind=$2 objdump=$3
check_name="windows executable"
. "$(dirname "$0")/lib.sh"
need_file "$exe"
file -b "$exe" | grep -q "^$kind" || fail "$exe is not a $kind: $(file -b "$exe")"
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
echo "windows executable: $exe: $kind; imports from $(awk -F: '{print $1}' <<<"$imports" | sort -u | tr '\n' ' ')"
