"""The comparison of scripts/compare-suites.sh (see there): runs two or more builds of the suite in
interleaved rounds, each round every build once in a new random order, then compares each build
with the first through Google Benchmark's compare.py (Debian's libbenchmark-tools), whose
Mann-Whitney U test over the rounds says whether a difference is more than noise.

Usage: compare_suites.py ROUNDS FILTER SUITE...
"""

import json
import os
import random
import statistics
import subprocess
import sys
import tempfile

import suite_results
import suite_runs

COMPARE_PY = os.environ.get("SORTBENCH_COMPARE_PY", "/usr/share/benchmark/compare.py")


def merged(documents):
    """One results document of the rounds' documents: every round's timed runs as repetitions of
    one run (what compare.py's U test takes), in microseconds (compare.py prints whole units), and
    per benchmark the median over the rounds as an aggregate, which compare.py shows with -a."""
    runs = {}
    for document in documents:
        for run in suite_results.parse(document).iterations():
            runs.setdefault(run.name, []).append(run)
    benchmarks = []
    for name, repeated in runs.items():
        for index, run in enumerate(repeated):
            benchmarks.append({
                "name": name, "run_name": name, "run_type": "iteration",
                "repetitions": len(repeated), "repetition_index": index, "iterations": 1,
                "real_time": run.real_ms * 1e3, "cpu_time": run.cpu_ms * 1e3,
                "time_unit": "us"})
        benchmarks.append({
            "name": name + "_median", "run_name": name, "run_type": "aggregate",
            "aggregate_name": "median", "repetitions": len(repeated), "iterations": len(repeated),
            "real_time": statistics.median(run.real_ms for run in repeated) * 1e3,
            "cpu_time": statistics.median(run.cpu_ms for run in repeated) * 1e3,
            "time_unit": "us"})
    return {"context": documents[0].get("context", {}), "benchmarks": benchmarks}


def main(argv):
    if len(argv) < 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    rounds, benchmark_filter, suites = int(argv[1]), argv[2], argv[3:]
    print(f"CPU: {suite_results.cpu_description()}, {os.cpu_count()} cores; "
          f"load average at start: {suite_results.load_average()}")
    print(f"medians of {rounds} interleaved rounds; CPU ms; p: compare.py's U test of the CPU "
          "times over the rounds, each suite against the first")
    with tempfile.TemporaryDirectory() as out:
        documents = [[] for _ in suites]
        for round_index in range(rounds):
            order = list(range(len(suites)))
            random.shuffle(order)
            for i in order:
                path = os.path.join(out, f"{i}.{round_index}.json")
                suite_runs.run_quietly(suites[i], benchmark_filter, 0.1, path)
                with open(path, encoding="utf-8") as stream:
                    documents[i].append(json.load(stream))
        paths = []
        for i, suite_documents in enumerate(documents):
            paths.append(os.path.join(out, f"{i}.json"))
            with open(paths[-1], "w", encoding="utf-8") as stream:
                json.dump(merged(suite_documents), stream)
        # compare.py per suite after the first: its report as it prints it, then its JSON.
        reports = []
        for i in range(1, len(suites)):
            dump = os.path.join(out, f"diff.{i}.json")
            shown = subprocess.run(
                ["/usr/bin/python3", COMPARE_PY, "--no-color", "-a", "-d", dump, "benchmarks",
                 paths[0], paths[i]], check=True, stdout=subprocess.PIPE, text=True).stdout
            with open(dump, encoding="utf-8") as stream:
                reports.append((shown, json.load(stream)))
        medians = [suite_results.load(path).aggregates("median") for path in paths]

    by_name = [{run.short_name: run.cpu_ms for run in suite_medians} for suite_medians in medians]
    pvalues = [{suite_results.short_name(entry["name"]):
                entry["utest"].get("cpu_pvalue") for entry in report if entry.get("utest")}
               for _, report in reports]
    header = ["benchmark", *suites, *(f"{s} / {suites[0]}" for s in suites[1:]),
              *(f"p {s}" for s in suites[1:])]
    print(" | ".join(header))
    for name in by_name[0]:
        if any(name not in times for times in by_name):
            continue
        first = by_name[0][name]
        cells = [name, *(f"{times[name]:.3f}" for times in by_name),
                 *(f"{times[name] / first:.2f}" for times in by_name[1:])]
        for suite_pvalues in pvalues:
            p = suite_pvalues.get(name)
            cells.append(f"{p:.3f}" if p is not None else "-")
        print(" | ".join(cells))
    for i, (shown, _) in enumerate(reports, start=1):
        print()
        # Its first line names the merged files, which are gone by now.
        print(f"compare.py, {suites[0]} against {suites[i]} (times in us):")
        print(shown.split("\n", 1)[1] if shown.startswith("Comparing ") else shown, end="")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (suite_results.FormatError, RuntimeError, subprocess.CalledProcessError) as error:
        print(error, file=sys.stderr)
        sys.exit(1)
