#!/usr/bin/env bash
# Usage: run_start_line.sh EMULATOR... PROGRAM.EXE
# Runs PROGRAM.EXE as README.txt tells a Windows user to for a steady figure: from cmd, in the
# program's own folder,
#   start /b /high /affinity 2 /wait PROGRAM.EXE > run.txt
# under the emulator command (the build's Wine runner), then prints run.txt on standard output and
# ends with cmd's exit status, which /wait makes the program's. Without /b the program would get a
# console of its own and run.txt would stay empty; with it, the program writes into cmd's
# redirected standard output.
set -uo pipefail
[ $# -ge 2 ] || { echo "usage: $0 EMULATOR... PROGRAM.EXE" >&2; exit 2; }
program=${*: -1}
emulator=("${@:1:$#-1}")
cd "$(dirname "$program")" || exit 1
name=$(basename "$program")
rm -f run.txt
"${emulator[@]}" cmd /c "start /b /high /affinity 2 /wait $name > run.txt"
status=$?
if [ ! -f run.txt ]; then
  echo "run_start_line: cmd left no run.txt in $PWD (exit status $status)" >&2
  exit 1
fi
cat run.txt
exit "$status"
