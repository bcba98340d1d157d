# Sourced by the efficiency commands (kernel-efficiency.sh, pattern-efficiency.sh), from the
# project's root: builds the micro-benchmark suite and runs it as a CPU of one form's level would
# run the C library, whose memmove is the insertion sort's floor.
#
# After sourcing: `suite`, the built suite; `cpu_description`, the CPU's model name, family and
# model; run_form FORM JSON FILTER [SUITE_ARG...], which runs the suite on the benchmarks matching
# FILTER with GLIBC_TUNABLES=glibc.cpu.hwcaps=... taking away what a CPU of FORM's level lacks,
# writes its results to JSON (its standard error to JSON.err), sets `features` to the copy features
# the library then used and `seed` to the seed of the suite's records, and stops the command if the
# suite fails or a feature it took away is still in use.

bash scripts/ensure-packages.sh cmake make g++ libbenchmark-dev
cmake --preset release >&2
cmake --build --preset release -j "$(nproc)" --target sort_benchmarks >&2
suite=build/release/suite/sort_benchmarks

cpu_description="$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo) (family $(
  awk -F': ' '/^cpu family/ { print $2; exit }' /proc/cpuinfo), model $(
  awk -F': ' '/^model[ \t]*:/ { print $2; exit }' /proc/cpuinfo))"

# What each form's run takes away from the C library's features. AVX2: every AVX-512 feature;
# SSE2: also AVX2, AVX and the copy features that come with them. The straight forms run with the
# CPU's own level: they are judged against the widest floors.
no_avx512="-AVX512F,-AVX512VL,-AVX512BW,-AVX512DQ,-AVX512CD"
declare -A hwcaps=(
  [straight]=""
  [avx512]=""
  [avx2]="$no_avx512"
  [sse2]="$no_avx512,-AVX2,-AVX,-AVX_Fast_Unaligned_Load,-ERMS"
)
# A feature the run must then report as not in use.
declare -A must_be_off=([straight]="" [avx512]="" [avx2]="AVX512F" [sse2]="AVX2")

run_form() {
  local form=$1 json=$2 filter=$3
  shift 3
  local tunables=""
  [ -n "${hwcaps[$form]}" ] && tunables="glibc.cpu.hwcaps=${hwcaps[$form]}"
  GLIBC_TUNABLES=$tunables "$suite" --benchmark_filter="$filter" "$@" \
    --benchmark_out="$json" --benchmark_out_format=json >/dev/null 2>"$json.err" || {
    cat "$json.err" >&2
    exit 1
  }
  features=$(sed -n 's/^c_library_copy_features: //p' "$json.err")
  seed=$(sed -n 's/^pattern_seed: //p' "$json.err")
  local off=${must_be_off[$form]}
  if [ -n "$off" ] && ! grep -q "$off=0" <<<"$features"; then
    echo "the C library still uses $off under GLIBC_TUNABLES=$tunables ($features)" >&2
    exit 1
  fi
}
