"""The reader of the micro-benchmark suite's results (Google Benchmark's JSON, as
build/*/suite/sort_benchmarks writes it with --benchmark_out_format=json) and of its listing
(--benchmark_list_tests), shared by the suite's commands in scripts/.

Names are benchmark/pattern/records: the benchmark (insert_sort_avx2, replace_floor,
std_stable_sort...), the input pattern (one or more parts, e.g. program_data), the number of records;
a name without a pattern (benchmark/records) has the pattern None. Google Benchmark's own suffixes
(/real_time, /min_time:..., /repeats:...) are not part of it.

Standard library only: the system's python3 (/usr/bin/python3) runs it.
"""

import json
import re
import statistics
import subprocess

# Milliseconds per unit of Google Benchmark's time_unit.
MS_PER_UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}

# Google Benchmark's own parts of a name, which follow the benchmark's arguments.
_RUNNER_SUFFIX = re.compile(
    r"^(real_time|manual_time|process_time|min_time:.*|min_warmup_time:.*|repeats:.*|"
    r"iterations:.*|threads:.*)$"
)
# A sort benchmark's first part: the sort, then its form (none for the dispatching sort, which
# runs the form the CPU picks).
_SORT_BENCHMARK = re.compile(r"^(insert|replace)_sort(?:_([A-Za-z0-9]+))?$")


class FormatError(ValueError):
    """A file or listing that is not the suite's."""


class Run:
    """One entry of the results: a timed run (kind "iteration") or an aggregate of repetitions
    (kind "median", "mean", "stddev", "cv"...).

    benchmark, pattern, records: the name's parts; cpu_ms, real_ms: the times in milliseconds;
    counters: the suite's own figures (floor_ms, efficiency, records_per_second...) and label.
    """

    def __init__(self, name, kind, cpu_ms, real_ms, counters, label, repetition):
        self.name = name
        self.benchmark, self.pattern, self.records = split_name(name)
        self.kind = kind
        self.cpu_ms = cpu_ms
        self.real_ms = real_ms
        self.counters = counters
        self.label = label
        self.repetition = repetition

    @property
    def short_name(self):
        return short_name(self.name)

    @property
    def sort(self):
        """insert or replace for a sort benchmark, else None."""
        match = _SORT_BENCHMARK.match(self.benchmark)
        return match.group(1) if match else None

    @property
    def form(self):
        """The form of a sort benchmark (straight, sse2, avx2, avx512, neon...); "fast" for the
        dispatching sort; None for a benchmark that is not a sort's."""
        match = _SORT_BENCHMARK.match(self.benchmark)
        if not match:
            return None
        return match.group(2) or "fast"


class Results:
    """A results file: its context (a dict of strings and numbers, the suite's own entries such
    as pattern_seed and c_library_copy_features included) and its runs in the file's order."""

    def __init__(self, context, runs):
        self.context = context
        self.runs = runs

    def iterations(self):
        return [run for run in self.runs if run.kind == "iteration"]

    def aggregates(self, name):
        return [run for run in self.runs if run.kind == name]

    def single_runs_or_medians(self):
        """The timed runs; where the file holds aggregates only (as
        --benchmark_report_aggregates_only writes), the medians."""
        return self.iterations() or self.aggregates("median")

    def medians(self):
        """Per benchmark, its median aggregate, or its timed run where it ran once (Google
        Benchmark writes no aggregates for one repetition), in the file's order."""
        medians = self.aggregates("median")
        with_median = {run.name for run in medians}
        once = [run for run in self.iterations() if run.name not in with_median]
        chosen = {id(run) for run in medians + once}
        return [run for run in self.runs if id(run) in chosen]


def split_name(name):
    """(benchmark, pattern, records) of a run's name; records None where the name ends in no
    number, pattern None where it has no part between the benchmark and the records."""
    parts = name.split("/")
    while len(parts) > 1 and _RUNNER_SUFFIX.match(parts[-1]):
        parts.pop()
    benchmark = parts[0]
    records = None
    if len(parts) > 1 and parts[-1].isdigit():
        records = int(parts.pop())
    pattern = "/".join(parts[1:]) or None
    return benchmark, pattern, records


def short_name(name):
    """A run's name without Google Benchmark's own suffixes: benchmark[/pattern][/records]."""
    return "/".join(str(part) for part in split_name(name) if part is not None)


def _milliseconds(entry, field):
    unit = entry.get("time_unit", "ns")
    if unit not in MS_PER_UNIT:
        raise FormatError(f"{entry.get('name')}: unknown time unit {unit!r}")
    return float(entry[field]) * MS_PER_UNIT[unit]


_NOT_COUNTERS = {
    "name", "run_name", "run_type", "aggregate_name", "aggregate_unit", "family_index",
    "per_family_instance_index", "repetitions", "repetition_index", "threads", "iterations",
    "real_time", "cpu_time", "time_unit", "label", "error_occurred", "error_message",
}


def parse(document, source="results"):
    """Results of a decoded JSON document (a dict)."""
    if not isinstance(document, dict) or not isinstance(document.get("benchmarks"), list):
        raise FormatError(f"{source}: not Google Benchmark's JSON (no \"benchmarks\" list)")
    runs = []
    for entry in document["benchmarks"]:
        if entry.get("error_occurred"):
            raise FormatError(f"{source}: {entry.get('name')} failed: {entry.get('error_message')}")
        if "cpu_time" not in entry or "real_time" not in entry:
            continue  # an aggregate without times (cv of a counter, big O): nothing to read
        run_type = entry.get("run_type", "iteration")
        kind = entry.get("aggregate_name", "") if run_type == "aggregate" else "iteration"
        name = entry.get("run_name") or entry["name"]
        counters = {
            key: value for key, value in entry.items()
            if key not in _NOT_COUNTERS and isinstance(value, (int, float))
        }
        runs.append(Run(name, kind, _milliseconds(entry, "cpu_time"),
                        _milliseconds(entry, "real_time"), counters, entry.get("label", ""),
                        entry.get("repetition_index")))
    return Results(dict(document.get("context", {})), runs)


def load(path):
    """Results of a JSON file; FormatError if it is not Google Benchmark's JSON."""
    with open(path, encoding="utf-8") as stream:
        try:
            document = json.load(stream)
        except json.JSONDecodeError as error:
            raise FormatError(f"{path}: not JSON: {error}") from None
    return parse(document, path)


def forms_in_listing(names):
    """The forms of the sorts in a listing (benchmark names, one per entry), straight first, then
    in the listing's order; a form counts when both sorts are listed in it. The dispatching sort
    is no form of its own."""
    seen = {}
    for name in names:
        benchmark = split_name(name.strip())[0]
        match = _SORT_BENCHMARK.match(benchmark)
        if match and match.group(2):
            seen.setdefault(match.group(2), set()).add(match.group(1))
    forms = [form for form, sorts in seen.items() if sorts == {"insert", "replace"}]
    return sorted(forms, key=lambda form: form != "straight")


def list_benchmarks(suite, env=None):
    """The names the suite lists (--benchmark_list_tests=true)."""
    listed = subprocess.run([suite, "--benchmark_list_tests=true"], check=True, env=env,
                            stdout=subprocess.PIPE, text=True).stdout
    return [line for line in listed.splitlines() if line.strip()]


def suite_forms(suite):
    """The forms the suite times on this CPU, as its listing names them; FormatError if it lists
    no straight form."""
    forms = forms_in_listing(list_benchmarks(suite))
    if "straight" not in forms:
        raise FormatError(f"{suite} lists no straight form of the sorts: not the suite")
    return forms


def median(values):
    return statistics.median(values)


def cpu_description(cpuinfo="/proc/cpuinfo"):
    """The CPU's model name, family and model, as /proc/cpuinfo gives them."""
    fields = {}
    try:
        with open(cpuinfo, encoding="utf-8") as stream:
            for line in stream:
                key, _, value = line.partition(":")
                key = key.strip()
                if not line.strip():
                    break
                fields.setdefault(key, value.strip())
    except OSError:
        return "unknown CPU"
    name = fields.get("model name") or fields.get("Model") or "unknown CPU"
    if "cpu family" in fields and "model" in fields:
        return f"{name} (family {fields['cpu family']}, model {fields['model']})"
    return name


def load_average(loadavg="/proc/loadavg"):
    """The system's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them."""
    with open(loadavg, encoding="utf-8") as stream:
        return " ".join(stream.read().split()[:3])


def main(argv):
    """Small command: `suite_results.py forms SUITE` prints the forms the suite times;
    `suite_results.py medians RESULTS.json` one line per median (or single run): name, CPU ms."""
    import sys

    if len(argv) == 3 and argv[1] == "forms":
        print(" ".join(suite_forms(argv[2])))
        return 0
    if len(argv) == 3 and argv[1] == "medians":
        for run in load(argv[2]).medians():
            print(f"{run.name} {run.cpu_ms:.6g}")
        return 0
    print("usage: suite_results.py forms SUITE | medians RESULTS.json", file=sys.stderr)
    return 2


if __name__ == "__main__":
    import sys

    try:
        sys.exit(main(sys.argv))
    except FormatError as error:
        print(error, file=sys.stderr)
        sys.exit(1)
