"""The drawing of scripts/plot-benchmarks.sh (see there): one log-log panel per input pattern of
the CPU time of one sort against the number of records, one line per benchmark, each in the same
colour in every panel, the key in a panel of its own; gnuplot draws.

Usage: plot_benchmarks.py RESULTS.json PLOT.png
"""

import os
import subprocess
import sys
import tempfile

import suite_results


def gnuplot_string(text):
    """text as a gnuplot single-quoted string."""
    return "'" + text.replace("'", "''") + "'"


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    json_path, png = argv[1], argv[2]
    runs = [run for run in suite_results.load(json_path).single_runs_or_medians()
            if run.records is not None]
    if not runs:
        print(f"no benchmark runs found in {json_path}", file=sys.stderr)
        return 1
    # Patterns in the file's order; benchmarks in one fixed order, which gives each its colour.
    patterns = list(dict.fromkeys(run.pattern or "all" for run in runs))
    benchmarks = sorted({run.benchmark for run in runs})
    # Eight colours, then the same ones dashed.
    style = {name: f"lt {i % 8 + 1} dt {i // 8 + 1} pt {i + 1}" for i, name in enumerate(benchmarks)}
    columns = 3
    rows = (len(patterns) + 1 + columns - 1) // columns
    with tempfile.TemporaryDirectory() as scratch:
        lines = [
            f"set terminal pngcairo size {columns * 560},{rows * 420} noenhanced font ',9'",
            f"set output {gnuplot_string(png)}",
            f"set multiplot layout {rows},{columns} title 'CPU time of one sort, by input pattern'",
            "set logscale xy; set grid xtics ytics mxtics mytics; set format x '%.0s%c'",
            "set xlabel 'records'; set ylabel 'ms per sort'; unset key",
        ]
        for p_index, pattern in enumerate(patterns):
            plots = []
            for b_index, benchmark in enumerate(benchmarks):
                points = sorted((run.records, run.cpu_ms) for run in runs
                                if (run.pattern or "all") == pattern and run.benchmark == benchmark)
                if not points:
                    continue
                data = os.path.join(scratch, f"{p_index}.{b_index}")
                with open(data, "w", encoding="utf-8") as stream:
                    stream.writelines(f"{records} {ms!r}\n" for records, ms in points)
                # Repeated runs of one size are averaged (smooth unique).
                plots.append(f"{gnuplot_string(data)} using 1:2 smooth unique with linespoints "
                             f"{style[benchmark]} title {gnuplot_string(benchmark)}")
            lines.append(f"set title {gnuplot_string(pattern)}")
            lines.append("plot " + ", ".join(plots))
        # The key alone, in the last panel.
        lines.append("unset title; unset xlabel; unset ylabel; unset border; unset tics; unset grid")
        lines.append("set key center center; set yrange [1:2]; set xrange [1:2]")
        lines.append("plot " + ", ".join(f"NaN with linespoints {style[b]} title {gnuplot_string(b)}"
                                         for b in benchmarks))
        lines.append("unset multiplot")
        script = os.path.join(scratch, "plot.gp")
        with open(script, "w", encoding="utf-8") as stream:
            stream.write("\n".join(lines) + "\n")
        subprocess.run(["gnuplot", script], check=True)
    print(f"wrote {png}: {len(patterns)} panels ({' '.join(patterns)}), {len(benchmarks)} sorts")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except suite_results.FormatError as error:
        print(error, file=sys.stderr)
        sys.exit(1)
