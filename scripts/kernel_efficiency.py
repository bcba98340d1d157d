"""The table of scripts/kernel-efficiency.sh (see there): for each vector form the suite times on
this CPU and each sort, the median CPU time of the sort, of its floor and the efficiency.

Usage: kernel_efficiency.py SUITE REPETITIONS RECORDS
"""

import os
import sys
import tempfile

import suite_results
import suite_runs


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    suite, repetitions, records = argv[1], int(argv[2]), int(argv[3])
    print(f"CPU: {suite_results.cpu_description()}, {os.cpu_count()} cores")
    print(f"records: {records}; medians of {repetitions} interleaved repetitions; "
          "times are CPU ms")
    vector_forms = [form for form in suite_results.suite_forms(suite) if form != "straight"]
    print(f"vector forms the suite times on this CPU: {' '.join(vector_forms) or 'none'}")
    print()
    print(f"{'form':<7} {'sort':<8} {'sort ms':>10} {'floor ms':>10} {'efficiency':>11}  floor")
    with tempfile.TemporaryDirectory() as out:
        for form in vector_forms:
            results = suite_runs.run_form(
                suite, form, os.path.join(out, form + ".json"),
                f"^(insert|replace)_sort_{form}/program_data/{records}/",
                [f"--benchmark_repetitions={repetitions}",
                 "--benchmark_enable_random_interleaving=true",
                 "--benchmark_report_aggregates_only=true"])
            features = results.context.get("c_library_copy_features", "unknown")
            for run in sorted(results.medians(), key=lambda run: run.sort):
                floor = (f"{run.label}; C library: {features}" if run.sort == "insert"
                         else run.label)
                print(f"{form:<7} {run.sort:<8} {run.cpu_ms:10.1f} "
                      f"{run.counters.get('floor_ms', float('nan')):10.1f} "
                      f"{run.counters.get('efficiency', float('nan')):11.3f}  {floor}")
    return 0


if __name__ == "__main__":
    suite_runs.exit_with(main)
