"""The timing of scripts/compare-code-paddings.sh (see there): builds of the suite that differ
only in the bytes of code linked in front of the sort library, run in interleaved rounds (each
round every build once, in a new random order), and per benchmark the median CPU time of each
padding and their largest over their least. The first build is given twice: the spread of that
padding against itself is the noise the other figures are read against.

Usage: code_paddings.py ROUNDS FILTER PADDING=SUITE...
"""

import json
import os
import random
import statistics
import sys
import tempfile

import suite_results
import suite_runs

AGAIN = " again"


def timed(suite, benchmark_filter, json_path):
    """One run of a suite on the benchmarks matching the filter: its results."""
    suite_runs.run_quietly(suite, benchmark_filter, 0.05, json_path)
    return suite_results.load(json_path)


def figures(results):
    """(name, ms) of every timed run: each sort's CPU time, and for a form's replace sort also the
    floor scan of that form (its floor_ms counter) as FORM_floor/PATTERN/RECORDS."""
    for run in results.iterations():
        yield run.short_name, run.cpu_ms
        if run.sort == "replace" and run.form not in (None, "fast") and "floor_ms" in run.counters:
            yield f"{run.form}_floor/{run.pattern}/{run.records}", run.counters["floor_ms"]


def spread(values):
    return max(values) / min(values)


def main(argv):
    if len(argv) < 5:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    rounds, benchmark_filter = int(argv[1]), argv[2]
    builds = []
    for argument in argv[3:]:
        padding, separator, suite = argument.partition("=")
        if not separator or not suite:
            raise RuntimeError(f"not PADDING=SUITE: {argument}")
        builds.append((padding, suite))
    labels = [padding for padding, _ in builds]
    runs = builds + [(builds[0][0] + AGAIN, builds[0][1])]
    print(f"CPU: {suite_results.cpu_description()}; cores {sorted(os.sched_getaffinity(0))}; "
          f"load average at start: {suite_results.load_average()}")
    print(f"medians of {rounds} interleaved rounds, CPU ms, by bytes of code padding; max/min: the "
          f"paddings' largest median over their least; self: padding {labels[0]} against itself")
    times = {}
    with tempfile.TemporaryDirectory() as out:
        for round_index in range(rounds):
            order = list(range(len(runs)))
            random.shuffle(order)
            for i in order:
                label, suite = runs[i]
                results = timed(suite, benchmark_filter, os.path.join(out, f"{i}.json"))
                for name, ms in figures(results):
                    times.setdefault(name, {}).setdefault(label, []).append(ms)
            print(f"round {round_index + 1} of {rounds} done", file=sys.stderr)
    print(" | ".join(["benchmark", *labels, "max/min", "self"]))
    worst = {}
    for name, by_label in times.items():
        if any(label not in by_label for label in labels + [labels[0] + AGAIN]):
            continue
        medians = {label: statistics.median(values) for label, values in by_label.items()}
        across = spread([medians[label] for label in labels])
        itself = spread([medians[labels[0]], medians[labels[0] + AGAIN]])
        print(" | ".join([name, *(f"{medians[label]:.3f}" for label in labels), f"{across:.3f}",
                          f"{itself:.3f}"]))
        kind = name.split("/", 1)[0]
        if kind not in worst or across > worst[kind][0]:
            worst[kind] = (across, name, itself)
    print()
    print("per benchmark, the largest max/min over the patterns (and its self spread):")
    for kind in sorted(worst):
        across, name, itself = worst[kind]
        print(f"{kind}: {across:.3f} ({name}; self {itself:.3f})")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (suite_results.FormatError, RuntimeError) as error:
        print(error, file=sys.stderr)
        sys.exit(1)
