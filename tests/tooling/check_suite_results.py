"""Usage: check_suite_results.py SCRIPTS_DIR DATA_DIR

The reader of the suite's results (scripts/suite_results.py): names into their parts, times into
milliseconds from every unit, the runs each command takes (single runs, medians), the forms a
listing names, and the refusals of what is not the suite's JSON.
"""

import json
import os
import sys
import tempfile
import unittest

sys.path.insert(0, sys.argv[1])
DATA = sys.argv[2]
del sys.argv[1:3]
import suite_results  # noqa: E402


def entry(name, cpu_time, unit="ms", run_type="iteration", aggregate=None, **extra):
    item = {"name": name, "run_name": name, "run_type": run_type, "iterations": 1,
            "real_time": cpu_time * 2, "cpu_time": cpu_time, "time_unit": unit, **extra}
    if aggregate:
        item["name"] = f"{name}_{aggregate}"
        item["aggregate_name"] = aggregate
    return item


class Names(unittest.TestCase):
    def test_parts(self):
        cases = [
            ("insert_sort_avx2/program_data/10000/real_time", ("insert_sort_avx2", "program_data", 10000)),
            ("insert_sort/2_keys/20000", ("insert_sort", "2_keys", 20000)),
            ("std_sort/100", ("std_sort", None, 100)),
            ("replace_floor/k_distinct/k:256/50000/min_time:0.100/repeats:3/real_time",
             ("replace_floor", "k_distinct/k:256", 50000)),
            ("plain", ("plain", None, None)),
        ]
        for name, parts in cases:
            with self.subTest(name=name):
                self.assertEqual(suite_results.split_name(name), parts)

    def test_short_name_drops_only_the_runners_suffixes(self):
        self.assertEqual(suite_results.short_name("a/b/12/real_time"), "a/b/12")
        self.assertEqual(suite_results.short_name("a/12"), "a/12")

    def test_sort_and_form(self):
        cases = [("insert_sort_straight", "insert", "straight"), ("replace_sort_avx512", "replace", "avx512"),
                 ("insert_sort", "insert", "fast"), ("insert_floor", None, None),
                 ("std_stable_sort", None, None)]
        for benchmark, sort, form in cases:
            run = suite_results.parse({"benchmarks": [entry(benchmark + "/p/10", 1)]}).runs[0]
            with self.subTest(benchmark=benchmark):
                self.assertEqual((run.sort, run.form), (sort, form))


class Times(unittest.TestCase):
    def test_every_unit_in_milliseconds(self):
        for unit, ms in [("ns", 3e-6), ("us", 3e-3), ("ms", 3.0), ("s", 3e3)]:
            run = suite_results.parse({"benchmarks": [entry("a/1", 3, unit)]}).runs[0]
            with self.subTest(unit=unit):
                self.assertAlmostEqual(run.cpu_ms, ms)
                self.assertAlmostEqual(run.real_ms, 2 * ms)

    def test_unknown_unit_refused(self):
        with self.assertRaises(suite_results.FormatError):
            suite_results.parse({"benchmarks": [entry("a/1", 3, "min")]})

    def test_counters_and_label(self):
        run = suite_results.parse({"benchmarks": [
            entry("a/1", 3, floor_ms=1.5, efficiency=0.5, label="floor scan avx2")]}).runs[0]
        self.assertEqual(run.counters, {"floor_ms": 1.5, "efficiency": 0.5})
        self.assertEqual(run.label, "floor scan avx2")


class Choices(unittest.TestCase):
    document = {"context": {"pattern_seed": "7"}, "benchmarks": [
        entry("a/1", 1), entry("a/1", 3), entry("a/1", 9),
        entry("a/1", 2, run_type="aggregate", aggregate="mean"),
        entry("a/1", 3, run_type="aggregate", aggregate="median"),
        entry("b/1", 5),
    ]}

    def test_medians_and_single_runs(self):
        results = suite_results.parse(self.document)
        self.assertEqual([(r.name, r.cpu_ms) for r in results.medians()], [("a/1", 3.0), ("b/1", 5.0)])
        self.assertEqual([r.cpu_ms for r in results.single_runs_or_medians()], [1, 3, 9, 5])
        self.assertEqual(results.context["pattern_seed"], "7")

    def test_medians_when_aggregates_only(self):
        aggregates = {"benchmarks": [e for e in self.document["benchmarks"] if e["run_type"] == "aggregate"]}
        runs = suite_results.parse(aggregates).single_runs_or_medians()
        self.assertEqual([(r.name, r.kind, r.cpu_ms) for r in runs], [("a/1", "median", 3.0)])

    def test_layout_does_not_matter(self):
        with open(os.path.join(DATA, "benchmarks_two_patterns.json"), encoding="utf-8") as stream:
            document = json.load(stream)
        with tempfile.TemporaryDirectory() as scratch:
            compact = os.path.join(scratch, "compact.json")
            with open(compact, "w", encoding="utf-8") as stream:
                json.dump(document, stream, separators=(",", ":"))
            indented = suite_results.load(os.path.join(DATA, "benchmarks_two_patterns.json"))
            again = suite_results.load(compact)
        self.assertEqual([(r.name, r.cpu_ms) for r in indented.runs], [(r.name, r.cpu_ms) for r in again.runs])
        self.assertEqual(len(indented.runs), len(document["benchmarks"]))


class Forms(unittest.TestCase):
    def test_forms_of_a_listing(self):
        listing = ["insert_sort/p/10", "replace_sort/p/10", "insert_sort_avx2/p/10", "replace_sort_avx2/p/10",
                   "insert_sort_straight/p/10", "replace_sort_straight/p/10/real_time",
                   "insert_sort_neon/p/10", "insert_floor/p/10", "replace_sort_sse2/p/10",
                   "insert_sort_sse2/q/10", "std_sort/p/10"]
        # neon lists one sort only: not a form the suite times both sorts in.
        self.assertEqual(suite_results.forms_in_listing(listing), ["straight", "avx2", "sse2"])

    def test_a_suite_without_straight_forms_refused(self):
        with tempfile.TemporaryDirectory() as scratch:
            fake = os.path.join(scratch, "suite")
            with open(fake, "w", encoding="utf-8") as stream:
                stream.write("#!/bin/sh\necho insert_sort_avx2/p/10\necho replace_sort_avx2/p/10\n")
            os.chmod(fake, 0o755)
            with self.assertRaises(suite_results.FormatError):
                suite_results.suite_forms(fake)


class Refusals(unittest.TestCase):
    def test_not_the_suites_json(self):
        for document in [[], {"context": {}}, {"benchmarks": {}}]:
            with self.subTest(document=document), self.assertRaises(suite_results.FormatError):
                suite_results.parse(document)

    def test_failed_benchmark(self):
        with self.assertRaises(suite_results.FormatError):
            suite_results.parse({"benchmarks": [entry("a/1", 1, error_occurred=True, error_message="x")]})

    def test_not_json(self):
        with tempfile.NamedTemporaryFile("w", suffix=".json") as stream:
            stream.write("name,cpu_time\n")
            stream.flush()
            with self.assertRaises(suite_results.FormatError):
                suite_results.load(stream.name)


if __name__ == "__main__":
    unittest.main(verbosity=1)
