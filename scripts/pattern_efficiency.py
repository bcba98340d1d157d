"""The tables of scripts/pattern-efficiency.sh (see there): both sorts in every form the suite
times on this CPU, on every input pattern matching a regular expression, at 10000 records and at
the most records (100000 or below) the suite times the replace sort at for that pattern.

Usage: pattern_efficiency.py SUITE REPETITIONS PATTERNS
"""

import os
import re
import sys
import tempfile

import suite_results
import suite_runs


def patterns_and_sizes(listing, wanted):
    """[(pattern, [10000, largest])] in the listing's order, for the patterns matching the regular
    expression wanted; largest is the most records the straight replace sort is listed at."""
    order, largest = [], {}
    for name in listing:
        benchmark, pattern, records = suite_results.split_name(name)
        if pattern is None or records is None or not re.search(wanted, pattern):
            continue
        if benchmark == "insert_sort_straight" and pattern not in order:
            order.append(pattern)
        if benchmark == "replace_sort_straight" and records <= 100000:
            largest[pattern] = max(largest.get(pattern, 0), records)
    return [(p, sorted({10000, largest[p]})) for p in order if p in largest]


def verdict(insert, replace):
    """Which of two (name, ms) is faster and by how much, as the program's verdict says it."""
    if insert is None or replace is None:
        return "not timed"
    (insert_name, insert_ms), (replace_name, replace_ms) = insert, replace
    if insert_ms < replace_ms:
        return (f"insert faster, {replace_ms / insert_ms:.1f}x ({insert_name} {insert_ms:.4g}, "
                f"{replace_name} {replace_ms:.4g})")
    return (f"replace faster, {insert_ms / replace_ms:.1f}x ({replace_name} {replace_ms:.4g}, "
            f"{insert_name} {insert_ms:.4g})")


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    suite, repetitions, wanted = argv[1], int(argv[2]), argv[3]
    listing = suite_results.list_benchmarks(suite)
    forms = suite_results.suite_forms(suite)
    cells = patterns_and_sizes(listing, wanted)
    if not cells:
        print(f"no pattern matches {wanted}", file=sys.stderr)
        return 2
    size_filter = "|".join(
        f"{re.escape(p)}/({'|'.join(str(n) for n in sizes)})" for p, sizes in cells)
    print(f"CPU: {suite_results.cpu_description()}, {os.cpu_count()} cores; "
          f"load average at start: {suite_results.load_average()}")
    print(f"seed: {os.environ.get('SORTBENCH_SEED') or 'default'}; medians of {repetitions} "
          "interleaved repetitions; times are CPU ms")

    # (pattern, records, form, sort) -> (ms, floor ms or None, efficiency or None)
    times = {}
    keep = os.environ.get("KEEP_OUT")
    out = tempfile.mkdtemp() if keep else None
    with tempfile.TemporaryDirectory() as scratch:
        out = out or scratch
        if keep:
            print(f"kept in {out}")
        for form in forms:
            sorts = f"(insert|replace)_sort_{form}"
            if form == "straight":
                sorts = "((insert|replace)_sort_straight|std_stable_sort)"
            results = suite_runs.run_form(
                suite, form, os.path.join(out, form + ".json"), f"^{sorts}/({size_filter})/",
                ["--benchmark_min_time=0.1", f"--benchmark_repetitions={repetitions}",
                 "--benchmark_enable_random_interleaving=true",
                 "--benchmark_report_aggregates_only=true"])
            print(f"{form}: seed {results.context.get('pattern_seed')}; C library copy features: "
                  f"{results.context.get('c_library_copy_features')}")
            for run in results.medians():
                sort = run.sort or ("std_stable" if run.benchmark == "std_stable_sort" else None)
                if sort is None:
                    continue
                times[run.pattern, run.records, form, sort] = (
                    run.cpu_ms, run.counters.get("floor_ms"), run.counters.get("efficiency"))

    print()
    print(f"{'pattern':<14} {'records':>7} {'form':<9} {'sort':<11} {'sort ms':>10} "
          f"{'floor ms':>10} {'efficiency':>11}")
    for pattern, sizes in cells:
        for records in sizes:
            for form in forms:
                for sort in ("insert", "replace", "std_stable"):
                    if (pattern, records, form, sort) not in times:
                        continue
                    ms, floor, efficiency = times[pattern, records, form, sort]
                    floor_text = f"{floor:10.3f}" if floor is not None else f"{'-':>10}"
                    eff_text = f"{efficiency:11.3f}" if efficiency is not None else f"{'-':>11}"
                    print(f"{pattern:<14} {records:>7} {form:<9} {sort:<11} {ms:10.3f} "
                          f"{floor_text} {eff_text}")

    print()
    print("Which sort is faster (CPU ms; the faster one's time against the slower one's):")
    print(f"{'pattern':<14} {'records':>7}  {'straight forms':<52}  fastest form of each sort")
    for pattern, sizes in cells:
        for records in sizes:
            def timed(form, sort):
                entry = times.get((pattern, records, form, sort))
                return (sort if form == "straight" else f"{sort} {form}", entry[0]) if entry else None

            def fastest(sort):
                found = [timed(form, sort) for form in forms if form != "straight"]
                found = [entry for entry in found if entry]
                return min(found, key=lambda entry: entry[1]) if found else None

            straight = verdict(timed("straight", "insert"), timed("straight", "replace"))
            vector = (verdict(fastest("insert"), fastest("replace"))
                      if len(forms) > 1 else "no vector form")
            print(f"{pattern:<14} {records:>7}  {straight:<52}  {vector}")
    print(f"load average at the end: {suite_results.load_average()}")
    return 0


if __name__ == "__main__":
    suite_runs.exit_with(main)
