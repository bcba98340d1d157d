"""The sweep over the input families: runs sweep_cells once per form this CPU runs (the straight
form first, which picks the cells), each vector form with GLIBC_TUNABLES taking away what a CPU of
its level lacks, so that the C library's copies in the floors have the form's width;
then writes sweep.csv and sweep.json from their JSON.

    python3 scripts/sweep.py run --program SWEEP_CELLS --grid quick|full --out-dir DIR
                             [--repetitions R] [--limit-ms L] [SWEEP_CELLS_ARG...]
    python3 scripts/sweep.py tables --out-dir DIR --grid NAME STRAIGHT_JSON [FORM_JSON...]
    python3 scripts/sweep.py summary SWEEP_JSON [--speedup-line 1.2] [--floor-line 0.6]
                             [--min-straight-ms 0] [--all]
    python3 scripts/sweep.py lines SWEEP_JSON [--min-straight-ms 0.1] [--all]

The summary gives, per family and vector form, each sort's worst cell against its straight form
and against its floor, and counts the rows below the lines. `lines` checks every vector form's
cells against the four lines each sort must hold (LINES), some only where the sort's operations
are long (the replace sort's mean stretch, the insertion sort's mean shift), and gives per line and
form the cells checked, those below and the worst of each family.

Each cell of the tables is the median of its repetitions, with the smallest and the largest of them
as its interval (for R repetitions, an interval that holds the true median with probability
1 - 2^(1-R), 0.9375 for 5, whatever the distribution of the times). A verdict is "insert faster"
or "replace faster" where the two sorts' intervals do not overlap, "can't tell" where they do.
"""

import argparse
import concurrent.futures
import csv
import json
import os
import queue
import subprocess
import sys
import threading
import time

import suite_results
import suite_runs

COLUMNS = [
    "family", "parameter", "value", "records", "form",
    "insert_ms", "insert_low_ms", "insert_high_ms",
    "replace_ms", "replace_low_ms", "replace_high_ms",
    "verdict", "insert_vs_straight", "replace_vs_straight",
    "insert_floor_ms", "replace_floor_ms", "insert_efficiency", "replace_efficiency",
    "std_stable_sort_ms", "std_sort_ms", "vqsort_ms", "pack_unpack_ms",
    # Added after the columns above: the straight sorts' medians timed beside this form, and the
    # moves the replace sort makes (its floor is left out above sweep_cells' limit of them).
    "insert_straight_ms", "replace_straight_ms", "replace_moves",
    # Then the sizes of the sorts' operations on the cell's records: the replace sort's positions
    # per move (its stretches' mean) and the insertion sort's records shifted per insertion.
    "replace_mean_stretch", "insert_mean_shift",
]

INTERVAL = ("the smallest and the largest of the repetitions (for R repetitions it holds the true "
            "median with probability 1 - 2^(1-R), whatever the times' distribution)")

GRIDS = {"quick": {"repetitions": 5, "limit_ms": 1000}, "full": {"repetitions": 5, "limit_ms": 2500}}


class SweepError(RuntimeError):
    pass


def median(values):
    ordered = sorted(values)
    m = len(ordered) // 2
    return ordered[m] if len(ordered) % 2 else (ordered[m - 1] + ordered[m]) / 2


def summary(times):
    """(median, low, high) of a line's repetitions, or None where the line was not timed."""
    if not times:
        return None
    return median(times), min(times), max(times)


def verdict(insert, replace):
    """The verdict of two (median, low, high) summaries: a sort is faster where its interval
    lies wholly below the other's."""
    if insert[2] < replace[1]:
        return "insert faster"
    if replace[2] < insert[1]:
        return "replace faster"
    return "can't tell"


def load(path):
    with open(path, encoding="utf-8") as source:
        return json.load(source)


def cell_key(cell):
    return cell["family"], cell["value"], cell["records"]


def number(value, digits):
    return "" if value is None else f"{value:.{digits}f}"


def mean_stretch(cell):
    """The replace sort's mean stretch on the cell, positions per move (a move of the records
    first..last counts last - first); None where it makes no move or the run did not count."""
    positions = cell.get("replace_stretch_positions")
    moves = cell.get("replace_moves")
    return None if positions is None or not moves else positions / moves


def mean_shift(cell):
    """The insertion sort's mean shift on the cell, records shifted per insertion over all its
    insertions, the records' number less one (an insertion that shifts nothing counts, as 0);
    None where the run did not count or the cell has a single record."""
    shifted = cell.get("insert_shifted_records")
    return None if shifted is None or cell["records"] < 2 else shifted / (cell["records"] - 1)


def rows_of(runs):
    """The tables' rows: one per cell and form, the straight form's first. `runs` holds the
    forms' parsed JSON, the straight form's first."""
    straight = runs[0]
    if straight["form"] != "straight":
        raise SweepError("the first run must be the straight form's")
    references = {cell_key(c): c["ms"] for c in straight["cells"]}
    # The sorts' operations are the same on every form (each makes the straight form's): their
    # sizes are the straight run's counts.
    counts = {cell_key(c): (mean_stretch(c), mean_shift(c)) for c in straight["cells"]}
    order = [cell_key(c) for c in straight["cells"]]
    by_form = [(run["form"], {cell_key(c): c for c in run["cells"]}) for run in runs]
    for form, cells in by_form[1:]:
        missing = [key for key in order if key not in cells]
        if missing:
            raise SweepError(f"the {form} run has no cell {missing[0]}")
    rows = []
    for key in order:
        ref = references[key]
        reference_ms = {name: summary(ref.get(name)) for name in
                        ("std_stable_sort", "std_sort", "vqsort", "pack_unpack")}
        for form, cells in by_form:
            cell = cells[key]
            ms = cell["ms"]
            insert = summary(ms["insert"])
            replace = summary(ms["replace"])
            is_straight = form == "straight"
            insert_straight = insert if is_straight else summary(ms["insert_straight"])
            replace_straight = replace if is_straight else summary(ms["replace_straight"])
            insert_floor = summary(ms.get("insert_floor"))
            replace_floor = summary(ms.get("replace_floor"))
            row = {
                "family": cell["family"], "parameter": cell["parameter"],
                "value": cell["value"], "records": cell["records"], "form": form,
                "insert_ms": insert[0], "insert_low_ms": insert[1], "insert_high_ms": insert[2],
                "replace_ms": replace[0], "replace_low_ms": replace[1],
                "replace_high_ms": replace[2],
                "verdict": verdict(insert, replace),
                "insert_vs_straight": 1.0 if is_straight else insert_straight[0] / insert[0],
                "replace_vs_straight": 1.0 if is_straight else replace_straight[0] / replace[0],
                "insert_floor_ms": insert_floor[0] if insert_floor else None,
                "replace_floor_ms": replace_floor[0] if replace_floor else None,
                "insert_efficiency": None if is_straight or not insert_floor
                else insert_floor[0] / insert[0],
                "replace_efficiency": None if is_straight or not replace_floor
                else replace_floor[0] / replace[0],
                "insert_straight_ms": insert_straight[0],
                "replace_straight_ms": replace_straight[0],
                "replace_moves": cell.get("replace_moves"),
                "replace_mean_stretch": counts[key][0],
                "insert_mean_shift": counts[key][1],
                "recipe": cell["recipe"],
            }
            for name, value in reference_ms.items():
                row[name + "_ms"] = value[0] if value else None
            rows.append(row)
    return rows


def csv_text(value, column):
    if value is None:
        return ""
    if column in ("family", "parameter", "form", "verdict"):
        return value
    if column in ("records", "replace_moves"):
        return str(value)
    if column == "value":
        return repr(value) if isinstance(value, float) else str(value)
    if (column.endswith("_vs_straight") or column.endswith("_efficiency")
            or column.startswith(("replace_mean", "insert_mean"))):
        return number(value, 3)
    return number(value, 6)


def write_tables(runs, out_dir, context):
    rows = rows_of(runs)
    with open(os.path.join(out_dir, "sweep.csv"), "w", encoding="utf-8", newline="") as table:
        writer = csv.writer(table, lineterminator="\n")
        writer.writerow(COLUMNS)
        for row in rows:
            writer.writerow([csv_text(row[column], column) for column in COLUMNS])
    straight = runs[0]
    context = dict(context)
    context.update({
        "seed": straight["seed"],
        "repetitions": straight["repetitions"],
        "interval": INTERVAL,
        "verdict": "insert faster or replace faster where the two intervals do not overlap, "
                   "can't tell where they do",
        "records": sorted({c["records"] for c in straight["cells"]}),
        "families": straight["families"],
        "stopped": straight["stopped"],
        "vqsort_built": straight["vqsort_built"],
        "forms": {run["form"]: {"c_library_copy_features": run["c_library_copy_features"],
                                "floor_scan": run["floor_scan"]} for run in runs},
    })
    with open(os.path.join(out_dir, "sweep.json"), "w", encoding="utf-8") as out:
        json.dump({"context": context, "columns": COLUMNS, "cells": rows}, out, indent=1)
        out.write("\n")
    return rows


def run_form(program, form, json_path, args, core=None):
    """Runs sweep_cells for one form (pinned to `core` where given) and returns its parsed JSON;
    SweepError if it fails or the C library still uses a feature its form's run took away."""
    env = dict(os.environ, GLIBC_TUNABLES=suite_runs.tunables(form))
    pin = [] if core is None else ["taskset", "-c", str(core)]
    with open(json_path + ".err", "w", encoding="utf-8") as err:
        status = subprocess.run([*pin, program, f"--form={form}", f"--out={json_path}", *args],
                                env=env, stdout=subprocess.DEVNULL, stderr=err).returncode
    if status != 0:
        with open(json_path + ".err", encoding="utf-8") as err:
            sys.stderr.write(err.read())
        raise SweepError(f"sweep_cells failed (exit status {status}) for the {form} form")
    run = load(json_path)
    off = suite_runs.MUST_BE_OFF.get(form)
    if off and f"{off}=0" not in run["c_library_copy_features"].split():
        raise SweepError(f"the C library still uses {off} under GLIBC_TUNABLES="
                         f"{env['GLIBC_TUNABLES']} ({run['c_library_copy_features']})")
    return run


def run_jobs(jobs, cores):
    """Runs the jobs (functions of a core, or of None) a core each at a time, the cores taken
    from `cores`; with one core or none, one after another unpinned. Returns their results in
    the jobs' order. After a job fails no other one starts; the first failure is raised once the
    jobs running then have ended."""
    if len(cores) < 2:
        return [job(None) for job in jobs]
    free = queue.Queue()
    for core in cores:
        free.put(core)
    failed = threading.Event()

    def pinned(job):
        if failed.is_set():
            return None
        core = free.get()
        try:
            return job(core)
        except BaseException:
            failed.set()
            raise
        finally:
            free.put(core)

    with concurrent.futures.ThreadPoolExecutor(max_workers=len(cores)) as pool:
        futures = [pool.submit(pinned, job) for job in jobs]
    return [future.result() for future in futures]


def merged(parts):
    """One form's runs over parts of the cells as one run, the cells in the parts' order."""
    run = dict(parts[0])
    run["cells"] = [cell for part in parts for cell in part["cells"]]
    run["stopped"] = [stop for part in parts for stop in part["stopped"]]
    return run


def command_run(options, extra):
    os.makedirs(options.out_dir, exist_ok=True)
    grid = GRIDS.get(options.grid)
    if grid is None:
        raise SweepError(f"no grid {options.grid}: quick or full")
    repetitions = options.repetitions or grid["repetitions"]
    limit_ms = options.limit_ms or grid["limit_ms"]
    forms = subprocess.run([options.program, "--forms"], check=True, capture_output=True,
                           text=True).stdout.split()
    if not forms or forms[0] != "straight":
        raise SweepError(f"sweep_cells lists no straight form first: {forms}")
    families = subprocess.run([options.program, "--list-families"], check=True,
                              capture_output=True, text=True).stdout.split()
    passed = []
    for arg in extra:
        if arg.startswith("--families="):
            families = [name for name in arg[len("--families="):].split(",") if name]
        else:
            passed.append(arg)
    if options.most_recorded_moves is not None:
        passed.append(f"--most-recorded-moves={options.most_recorded_moves}")
    cores = sorted(os.sched_getaffinity(0))
    if options.jobs > 0:
        cores = cores[:options.jobs] if options.jobs > 1 else []
    started = time.time()
    out = options.out_dir

    # The straight forms first, a family a job: they pick the cells.
    def straight_job(family):
        return lambda core: run_form(
            options.program, "straight", os.path.join(out, f"straight-{family}.json"),
            [f"--grid={options.grid}", f"--families={family}", f"--repetitions={repetitions}",
             f"--limit-ms={limit_ms}", f"--cells-out={os.path.join(out, f'cells-{family}.txt')}",
             *passed], core)

    runs = [merged(run_jobs([straight_job(family) for family in families], cores))]
    cells = [cell["recipe"] for cell in runs[0]["cells"]]
    print(f"straight: {len(cells)} cells in {time.time() - started:.0f} s", file=sys.stderr)

    # Each vector form over the same cells, in as many parts as there are cores.
    parts = max(1, len(cores))
    chunks = [cells[i::parts] for i in range(parts)]
    chunks = [chunk for chunk in chunks if chunk]

    moves_limit = [arg for arg in passed if arg.startswith("--most-recorded-moves=")]

    def vector_job(form, index):
        listing = os.path.join(out, f"cells-{form}-{index}.txt")
        with open(listing, "w", encoding="utf-8") as cell_file:
            cell_file.write("".join(recipe + "\n" for recipe in chunks[index]))
        return lambda core: run_form(
            options.program, form, os.path.join(out, f"{form}-{index}.json"),
            [f"--cells={listing}", f"--repetitions={repetitions}", *moves_limit], core)

    jobs = [vector_job(form, i) for form in forms[1:] for i in range(len(chunks))]
    results = run_jobs(jobs, cores)
    order = {recipe: i for i, recipe in enumerate(cells)}
    for f, form in enumerate(forms[1:]):
        run = merged(results[f * len(chunks):(f + 1) * len(chunks)])
        run["cells"].sort(key=lambda cell: order[cell["recipe"]])
        runs.append(run)
    print(f"vector forms: done after {time.time() - started:.0f} s", file=sys.stderr)
    context = {"cpu": suite_results.cpu_description(), "grid": options.grid, "limit_ms": limit_ms,
               "size_rule": "sizes ascending per family and value; a size is left out (and the "
                            "larger ones) where the slowest straight sort at the size before, "
                            "grown as the square of the size, would take more than limit_ms",
               "cores": cores or "all the process may use, one run at a time",
               "seconds": round(time.time() - started, 1),
               "finished": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime())}
    rows = write_tables(runs, out, context)
    print(f"{len(rows)} rows of {len(cells)} cells and {len(runs)} forms in "
          f"{context['seconds']:.0f} s: {out}/sweep.csv, sweep.json", file=sys.stderr)


def command_tables(options):
    runs = [load(path) for path in options.runs]
    write_tables(runs, options.out_dir, {"cpu": suite_results.cpu_description(), "grid": options.grid})


def below_lines(rows, speedup_line=1.2, floor_line=0.6, min_straight_ms=0.0):
    """The vector forms' rows where a sort is less than speedup_line times as fast as its
    straight form or below floor_line of its floor, as (row, what fell short) pairs; a sort whose
    straight form takes less than min_straight_ms in the cell is left out."""
    found = []
    for row in rows:
        if row["form"] == "straight":
            continue
        short = []
        for sort in ("insert", "replace"):
            if row[sort + "_straight_ms"] < min_straight_ms:
                continue
            if row[sort + "_vs_straight"] < speedup_line:
                short.append(f"{sort} {row[sort + '_vs_straight']:.2f}x straight")
            efficiency = row[sort + "_efficiency"]
            if efficiency is not None and efficiency < floor_line:
                short.append(f"{sort} {efficiency:.2f} of floor")
        if short:
            found.append((row, short))
    return found


def command_summary(options):
    """Per family and vector form, the worst cell of each sort against its straight form and
    against its floor, marked where it is below the lines; then how many cells are below."""
    rows = load(options.sweep)["cells"]
    print(f"| family | form | sort | worst x straight (cell) | worst of floor (cell) |")
    print("|---|---|---|---|---|")
    keys = []
    for row in rows:
        key = (row["family"], row["form"])
        if row["form"] != "straight" and key not in keys:
            keys.append(key)
    for family, form in keys:
        cells = [r for r in rows if r["family"] == family and r["form"] == form]
        for sort in ("insert", "replace"):
            timed = [r for r in cells if r[sort + "_straight_ms"] >= options.min_straight_ms]
            if not timed:
                continue
            worst = min(timed, key=lambda r: r[sort + "_vs_straight"])
            floors = [r for r in timed if r[sort + "_efficiency"] is not None]
            least = min(floors, key=lambda r: r[sort + "_efficiency"]) if floors else None
            ratio = worst[sort + "_vs_straight"]
            mark = " **below**" if ratio < options.speedup_line else ""
            text = (f"{ratio:.2f}{mark} ({worst['parameter']}={worst['value']}, "
                    f"{worst['records']})")
            floor_text = ""
            if least:
                e = least[sort + "_efficiency"]
                floor_mark = " **below**" if e < options.floor_line else ""
                floor_text = (f"{e:.2f}{floor_mark} ({least['parameter']}={least['value']}, "
                              f"{least['records']})")
            print(f"| {family} | {form} | {sort} | {text} | {floor_text} |")
    found = below_lines(rows, options.speedup_line, options.floor_line, options.min_straight_ms)
    print(f"\n{len(found)} of {sum(r['form'] != 'straight' for r in rows)} vector-form rows below "
          f"{options.speedup_line}x straight or {options.floor_line} of the floor"
          + (f" (sorts whose straight form takes {options.min_straight_ms} ms or more)"
             if options.min_straight_ms > 0 else ""))
    if options.all:
        for row, short in found:
            print(f"- {row['recipe']} {row['form']}: {'; '.join(short)}")


# The lines a vector form's sorts must hold in every cell whose straight sort takes
# --min-straight-ms or more: (sort, the line's name, the column, the least value, and the cells it
# holds in: None for all, or (column, least value) for those where that column reaches it).
LINES = [
    ("replace", "replace 1.2x straight", "replace_vs_straight", 1.2, None),
    ("replace", "replace 2x straight where the mean stretch is 16 or more",
     "replace_vs_straight", 2.0, ("replace_mean_stretch", 16.0)),
    ("insert", "insert 1x straight", "insert_vs_straight", 1.0, None),
    ("insert", "insert 0.9 of floor where the mean shift is 4 or more",
     "insert_efficiency", 0.9, ("insert_mean_shift", 4.0)),
]


def check_lines(rows, min_straight_ms=0.1):
    """Per line of LINES and vector form, in the rows' order of forms: (line, form, the rows it
    checks, the rows below it, the worst row below of each family, the worst first). A row is
    checked where its sort's straight form takes min_straight_ms or more, the line's condition
    holds and the line's column has a value."""
    forms = []
    for row in rows:
        if row["form"] != "straight" and row["form"] not in forms:
            forms.append(row["form"])
    for _, _, _, _, condition in LINES:
        if condition and all(row.get(condition[0]) is None for row in rows if row["form"] != "straight"):
            raise SweepError(f"the sweep has no {condition[0]} column: a sweep from before it was "
                             "counted (run the sweep again)")
    results = []
    for line in LINES:
        sort, _, column, least, condition = line
        for form in forms:
            checked = [r for r in rows if r["form"] == form
                       and r[sort + "_straight_ms"] >= min_straight_ms
                       and r[column] is not None
                       and (condition is None or (r.get(condition[0]) is not None
                                                  and r[condition[0]] >= condition[1]))]
            below = [r for r in checked if r[column] < least]
            worst = {}
            for r in below:
                if r["family"] not in worst or r[column] < worst[r["family"]][column]:
                    worst[r["family"]] = r
            results.append((line, form, checked, below,
                            sorted(worst.values(), key=lambda r: r[column])))
    return results


def command_lines(options):
    """The four lines' table: per line and vector form the cells checked and below, and the
    worst cell below of each family."""
    rows = load(options.sweep)["cells"]
    results = check_lines(rows, options.min_straight_ms)
    print(f"Cells whose straight sort takes {options.min_straight_ms} ms or more.\n")
    print("| line | form | cells | below | worst below per family (value, records: figure) |")
    print("|---|---|---|---|---|")
    for (sort, name, column, least, condition), form, checked, below, worst in results:
        text = "; ".join(f"{r['family']} {r['parameter']}={r['value']}, {r['records']}: "
                         f"{r[column]:.3f}" for r in worst)
        print(f"| {name} | {form} | {len(checked)} | {len(below)} | {text} |")
    total = sum(len(below) for *_, below, _ in results)
    print(f"\n{total} cells below a line")
    if options.all:
        for (sort, name, column, least, condition), form, _, below, _ in results:
            for r in below:
                extra = f", {condition[0]} {r[condition[0]]:.2f}" if condition else ""
                print(f"- {name}: {r['recipe']} {form}: {r[column]:.3f}{extra}")


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    run = commands.add_parser("run")
    run.add_argument("--program", required=True)
    run.add_argument("--grid", required=True)
    run.add_argument("--out-dir", required=True)
    run.add_argument("--repetitions", type=int)
    run.add_argument("--limit-ms", type=float)
    run.add_argument("--most-recorded-moves", type=int,
                     help="sweep_cells' limit of the moves whose replace floor it times")
    run.add_argument("--jobs", type=int, default=0,
                     help="runs at a time, each pinned to a core of its own (default: one per "
                          "core the process may use; 1: one at a time, unpinned)")
    tables = commands.add_parser("tables")
    tables.add_argument("--out-dir", required=True)
    tables.add_argument("--grid", required=True)
    tables.add_argument("runs", nargs="+")
    summary = commands.add_parser("summary")
    summary.add_argument("sweep", help="a sweep.json")
    summary.add_argument("--speedup-line", type=float, default=1.2)
    summary.add_argument("--floor-line", type=float, default=0.6)
    summary.add_argument("--min-straight-ms", type=float, default=0.0,
                         help="leave out a cell's sort whose straight form takes less")
    summary.add_argument("--all", action="store_true", help="also list every row below the lines")
    lines = commands.add_parser("lines")
    lines.add_argument("sweep", help="a sweep.json")
    lines.add_argument("--min-straight-ms", type=float, default=0.1,
                       help="leave out a cell's sort whose straight form takes less")
    lines.add_argument("--all", action="store_true", help="also list every cell below a line")
    options, extra = parser.parse_known_args(argv)
    try:
        if options.command == "run":
            command_run(options, extra)
        elif options.command == "summary":
            if extra:
                parser.error(f"unknown arguments {extra}")
            command_summary(options)
        elif options.command == "lines":
            if extra:
                parser.error(f"unknown arguments {extra}")
            command_lines(options)
        else:
            if extra:
                parser.error(f"unknown arguments {extra}")
            command_tables(options)
    except SweepError as error:
        print(f"sweep: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
