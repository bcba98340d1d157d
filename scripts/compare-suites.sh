#!/usr/bin/env bash
# Usage: compare-suites.sh REPETITIONS FILTER SUITE...
# Times two or more builds of the micro-benchmark suite (copies of
# build/release/suite/sort_benchmarks, e.g. before and after a kernel change) side by side:
# REPETITIONS rounds, each running every SUITE once, in a new random order per round, on the
# benchmarks matching FILTER (--benchmark_filter). Prints per benchmark the median CPU time (ms)
# of each SUITE, then each SUITE's median over the first's.
set -euo pipefail
[ $# -ge 3 ] || { sed -n '2,7s/^# \{0,1\}//p' "$0" >&2; exit 2; }
repetitions=$1
filter=$2
shift 2
suites=("$@")
echo "CPU: $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo), $(nproc) cores; load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "medians of $repetitions interleaved rounds; CPU ms"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Each run's JSON, read into the lines "NAME",ITERATIONS,REAL_TIME,CPU_TIME,TIME_UNIT: the suite's
# CSV output cannot be used, since Google Benchmark's CSV writer aborts when the benchmarks of one
# run have different counters (the insertion and the replace sort's have). A suite that fails
# stops the command with its messages.
for ((round = 1; round <= repetitions; ++round)); do
  for i in $(seq 0 $((${#suites[@]} - 1)) | shuf); do
    if ! "${suites[$i]}" --benchmark_filter="$filter" --benchmark_min_time=0.1 \
         --benchmark_format=json >"$out/$i.$round.json" 2>"$out/$i.$round.err"; then
      cat "$out/$i.$round.err" >&2
      echo "compare-suites: ${suites[$i]} failed in round $round" >&2
      exit 1
    fi
    python3 -c '
import json, sys
for run in json.load(open(sys.argv[1]))["benchmarks"]:
    if run.get("run_type", "iteration") == "iteration" and not run.get("error_occurred"):
        print("\"%s\",%s,%r,%r,%s" % (run["name"], run["iterations"], run["real_time"],
                                      run["cpu_time"], run["time_unit"]))
' "$out/$i.$round.json" >"$out/$i.$round.csv"
  done
done

for ((i = 0; i < ${#suites[@]}; ++i)); do
  cat "$out"/"$i".*.csv | awk -F, -v suite="$i" '{ gsub(/"/, "", $1); sub(/\/real_time$/, "", $1);
    unit = $5; t = $4 * (unit == "us" ? 0.001 : unit == "ns" ? 0.000001 : unit == "s" ? 1000 : 1);
    print suite, $1, t }'
done | sort -k2,2 -k1,1n -k3,3g | awk -v count="${#suites[@]}" -v names="${suites[*]}" '
  function flush(   i, m, line) {
    if (bench == "") return
    line = bench
    for (i = 0; i < count; ++i) {
      m = median(i)
      line = line " | " sprintf("%.3f", m)
      if (i == 0) first = m
      med[i] = m
    }
    for (i = 1; i < count; ++i) line = line " | " sprintf("%.2f", med[i] / first)
    print line
    delete n; delete v
  }
  function median(i,   k) {
    k = n[i]
    if (k == 0) return 0
    return k % 2 ? v[i, (k + 1) / 2] : (v[i, k / 2] + v[i, k / 2 + 1]) / 2
  }
  BEGIN {
    split(names, suite_names, " ")
    header = "benchmark"
    for (i = 1; i <= count; ++i) header = header " | " suite_names[i]
    for (i = 2; i <= count; ++i) header = header " | " suite_names[i] " / " suite_names[1]
    print header
  }
  $2 != bench { flush(); bench = $2 }
  { v[$1, ++n[$1]] = $3 }
  END { flush() }'
