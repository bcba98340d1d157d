#!/usr/bin/python3
"""A stand-in for the micro-benchmark suite, for the checks of the suite's commands.

It lists the benchmarks of STAND_IN_LISTING (one name a line, as the suite lists them:
NAME/real_time) and, run with --benchmark_filter and --benchmark_out, writes Google Benchmark's
JSON (on one line) of the listed benchmarks the filter matches: one median aggregate each where
--benchmark_repetitions is above 1, else one run; CPU time in microseconds, 1000 * the
benchmark's own figure from STAND_IN_TIMES (lines "BENCHMARK MS"); for the sorts, floor_ms half
the time and efficiency 0.5. Its context reports the copy features the C library would use under
GLIBC_TUNABLES (AVX512F and AVX2 off where it takes them away, unless STAND_IN_IGNORE_TUNABLES is
set). Every call's GLIBC_TUNABLES and arguments are appended to STAND_IN_LOG.
"""
import json
import os
import re
import sys

with open(os.environ["STAND_IN_LOG"], "a", encoding="utf-8") as log:
    log.write(f"GLIBC_TUNABLES={os.environ.get('GLIBC_TUNABLES', '')} {' '.join(sys.argv[1:])}\n")
with open(os.environ["STAND_IN_LISTING"], encoding="utf-8") as stream:
    listing = [line.strip() for line in stream if line.strip()]
if "--benchmark_list_tests=true" in sys.argv:
    print("\n".join(listing))
    sys.exit(0)
options = dict(arg[2:].split("=", 1) for arg in sys.argv[1:] if arg.startswith("--") and "=" in arg)
times = {}
with open(os.environ["STAND_IN_TIMES"], encoding="utf-8") as stream:
    for line in stream:
        if line.strip():
            name, ms = line.split()
            times[name] = float(ms)
tunables = "" if os.environ.get("STAND_IN_IGNORE_TUNABLES") else os.environ.get("GLIBC_TUNABLES", "")
features = " ".join(f"{name}={0 if '-' + name in tunables else 1}" for name in ("AVX512F", "AVX2"))
repetitions = int(options.get("benchmark_repetitions", "1"))
benchmarks = []
for name in listing:
    if not re.search(options["benchmark_filter"], name):
        continue
    ms = times[name.split("/")[0]]
    entry = {"name": name, "run_name": name, "run_type": "iteration",
             "iterations": 3, "real_time": ms * 2000, "cpu_time": ms * 1000, "time_unit": "us"}
    if re.match(r"(insert|replace)_sort", name):
        entry.update(floor_ms=ms / 2, efficiency=0.5)
    if name.startswith("replace_sort_"):
        entry["label"] = "floor scan " + name.split("/")[0][len("replace_sort_"):]
    if name.startswith("insert_sort_"):
        entry["label"] = "floor replay " + name.split("/")[0][len("insert_sort_"):]
    if repetitions > 1:
        entry.update(name=entry["name"] + "_median", run_type="aggregate", aggregate_name="median")
    benchmarks.append(entry)
with open(options["benchmark_out"], "w", encoding="utf-8") as out:
    json.dump({"context": {"c_library_copy_features": features, "pattern_seed": "5"},
               "benchmarks": benchmarks}, out)
