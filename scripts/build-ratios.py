#!/usr/bin/python3
"""Usage: build-ratios.py TABLES

TABLES holds lines "ROUND BUILD DATA_COUNT INSERT_MS REPLACE_MS" (scripts/compare-builds.sh).
Prints per sort and data count the median over the rounds of each build's time, and the ratios
32-bit Windows / Linux x86-64, 64-bit Windows / Linux x86-64, 32-bit / 64-bit Windows and 32-bit
/ 64-bit Linux, each ratio the median of the rounds' ratios (each round's builds ran side by side).
"""
import statistics
import sys
from collections import defaultdict

RATIOS = [("win32/linux64", "windows-x86", "linux-x64"),
          ("win64/linux64", "windows-x64", "linux-x64"),
          ("win32/win64", "windows-x86", "windows-x64"),
          ("linux32/linux64", "linux-x86", "linux-x64")]
BUILDS = ["linux-x64", "linux-x86", "windows-x64", "windows-x86"]


def main(argv):
    if len(argv) != 1:
        sys.stderr.write(__doc__)
        return 2
    times = defaultdict(dict)  # (sort, count) -> {(round, build): ms}
    with open(argv[0]) as tables:
        for line in tables:
            round_, build, count, insert, replace = line.split()
            times[("insert", int(count))][(round_, build)] = float(insert)
            times[("replace", int(count))][(round_, build)] = float(replace)
    if not times:
        sys.stderr.write("build-ratios: no table in %s\n" % argv[0])
        return 1
    rounds = sorted({r for values in times.values() for r, _ in values})
    for sort in ("insert", "replace"):
        print("\n%s sort, ms per sort (median of %d rounds) and ratios" % (sort, len(rounds)))
        print("%8s " % "count" + " ".join("%11s" % b for b in BUILDS) + " " +
              " ".join("%15s" % name for name, _, _ in RATIOS))
        for count in sorted(c for s, c in times if s == sort):
            values = times[(sort, count)]
            medians = []
            for build in BUILDS:
                got = [values[(r, build)] for r in rounds if (r, build) in values]
                medians.append("%11.2f" % statistics.median(got) if got else "%11s" % "-")
            ratios = []
            for _, top, bottom in RATIOS:
                got = [values[(r, top)] / values[(r, bottom)] for r in rounds
                       if (r, top) in values and (r, bottom) in values]
                ratios.append("%15.3f" % statistics.median(got) if got else "%15s" % "-")
            print("%8d " % count + " ".join(medians) + " " + " ".join(ratios))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
