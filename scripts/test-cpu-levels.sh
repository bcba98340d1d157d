#!/usr/bin/env bash
# Usage: test-cpu-levels.sh [BUILD_DIR]   (default build/ci, which scripts/test.sh builds)
# Runs the 64-bit x86 Linux build as CPUs of the levels below this machine's would: under the
# user-mode emulator (qemu-x86_64-static) with an AVX2 CPU model without AVX-512 (Haswell) and with
# the plain x86-64 baseline, SSE2 and SSE3 only (qemu64; it faults on anything newer, which
# Nehalem, with SSSE3 and SSE4, would let through). For each model: every unit-test program of the
# build, each run once as a whole, then one full benchmark run through the output shape check (the
# emulated insertion sort is slow enough that the run ends with the early stop). The program picks
# its form as it starts, so the start-up choice and every form below AVX-512 run whole; the form
# each model got is shown, and must be the one the model stands for. The two models' runs go side
# by side, each on one core; emulated times prove nothing about speed.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build/ci}
# model:form the start-up choice must give under it
models=(Haswell:avx2 qemu64:sse2)
step_timeout=1800

sortbench=$build_dir/bench/sortbench
[ -x "$sortbench" ] || {
  echo "cpu-levels: FAILED: no $sortbench; build first (cmake --preset ci && cmake --build --preset ci)" >&2
  exit 1
}
mapfile -t test_programs < <(bash scripts/googletest-programs.sh "$build_dir")
[ ${#test_programs[@]} -gt 0 ] || {
  echo "cpu-levels: FAILED: CTest lists no GoogleTest program in $build_dir" >&2
  exit 1
}
# The largest program first: the two models' runs then end closer together.
mapfile -t test_programs < <(ls -S "${test_programs[@]}")

bash scripts/ensure-packages.sh qemu-user-static
qemu=$(command -v qemu-x86_64-static)

log_dir=$build_dir/cpu-levels
rm -rf "$log_dir"
mkdir -p "$log_dir"

# Seconds since the epoch, with microseconds.
now() { echo "${EPOCHREALTIME/,/.}"; }
seconds_since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }'; }

# The lines of a GoogleTest log that tell why it failed: the tests that failed and the one that
# was running when the process died, without the passing and skipped ones.
failure_excerpt() {
  awk '
    /^\[ RUN      \]/ { block = $0; inside = 1; next }
    inside && /^\[ +(OK|SKIPPED) +\]/ { inside = 0; next }
    inside && /^\[  FAILED  \]/ { print block; print; inside = 0; next }
    inside { block = block "\n" $0; next }
    /^\[  (SKIPPED|PASSED)  ?\]|^\[----------\]|^\[==========\]|TCG doesn.t support/ { next }
    { print }
    END { if (inside) print block }
  ' "$1"
}

# One model's steps, one after another; writes "model step status seconds note" lines to
# $log_dir/MODEL.steps and each step's output to $log_dir/MODEL.STEP.log.
run_model() {
  local model=$1 form=$2 program name log start status note chosen skipped
  export QEMU_CPU=$model
  for program in "${test_programs[@]}" sortbench; do
    name=$(basename "$program")
    log=$log_dir/$model.$name.log
    start=$(now)
    status=0
    # The time limit ends the emulator itself, which stays in this model's process group.
    if [ "$program" = sortbench ]; then
      bash tests/check_sortbench_output.sh timeout --foreground "$step_timeout" "$qemu" \
        "$sortbench" >"$log" 2>&1 || status=$?
    else
      (cd "$(dirname "$program")" && timeout --foreground "$step_timeout" "$qemu" "./$name") \
        >"$log" 2>&1 || status=$?
    fi
    note=""
    if [ "$name" = sort_tests ]; then
      chosen=$(sed -n 's/^start-up choice: //p' "$log")
      note="start-up choice ${chosen:-not shown}"
      if [ "$status" -eq 0 ] && [ "$chosen" != "$form" ]; then
        echo "expected the start-up choice $form under $model; the emulator's model may lack it" >>"$log"
        status=1
      fi
    fi
    if [ "$name" = sortbench ]; then
      note=$(sed -n 's/^sortbench output has the expected shape (\(.*\))$/\1/p' "$log")
    fi
    skipped=$(sed -nE 's/^\[  SKIPPED \] ([0-9]+) tests?, listed below:$/\1/p' "$log")
    [ -n "$skipped" ] && note="${note:+$note, }$skipped tests skipped"
    echo "$model $name $status $(seconds_since "$start") ${note:-}" >>"$log_dir/$model.steps"
    echo "cpu-levels: $model: $name $([ "$status" -eq 0 ] && echo passed || echo "FAILED (status $status)") in $(seconds_since "$start") s${note:+ ($note)}"
  done
}

# Each model's steps in a process group of its own, ended with the script.
pids=()
stop_runs() {
  local pid
  for pid in "${pids[@]}"; do
    kill -- "-$pid" 2>/dev/null || true
  done
}
trap stop_runs EXIT

echo "cpu-levels: $qemu, models ${models[*]}; logs in $log_dir"
start_all=$(now)
set -m
for entry in "${models[@]}"; do
  run_model "${entry%%:*}" "${entry##*:}" &
  pids+=("$!")
done
set +m
for pid in "${pids[@]}"; do
  wait "$pid" || true
done
pids=()

failed=0
for entry in "${models[@]}"; do
  model=${entry%%:*}
  if [ ! -f "$log_dir/$model.steps" ]; then
    echo "cpu-levels: $model: no step finished" >&2
    failed=1
    continue
  fi
  while read -r _ name status _; do
    [ "$status" -eq 0 ] && continue
    failed=1
    echo "---- cpu-levels: $model: $name failed; from $log_dir/$model.$name.log:" >&2
    failure_excerpt "$log_dir/$model.$name.log" >&2
  done <"$log_dir/$model.steps"
done
echo "cpu-levels: both models took $(seconds_since "$start_all") s side by side"
if [ "$failed" -ne 0 ]; then
  echo "cpu-levels: FAILED" >&2
  exit 1
fi
echo "cpu-levels: passed"
