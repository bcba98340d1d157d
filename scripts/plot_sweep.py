"""The maps of scripts/plot-sweep.sh (see there), drawn by gnuplot from the sweep's CSV.

Usage: plot_sweep.py SWEEP.csv OUT_DIR

Per family (and its parameter), one PNG, OUT_DIR/FAMILY.png, a row of maps per form, the
parameter's values across and the numbers of records up, each cell coloured on a diverging scale
(log2 of a ratio; white where the ratio is 1) and labelled with the ratio:
- which sort wins: the replace sort's time over the insert sort's (red: insert faster, blue:
  replace faster); a cell whose verdict is "can't tell" is grey and labelled "?";
- each sort's speed-up over its straight form, the sweep's insert_vs_straight and
  replace_vs_straight: the straight form's time, timed beside the form, over the form's (green:
  faster than the straight form, purple: slower); none in the straight form's own row;
- each sort against the fastest reference of the cell (the least of std::stable_sort, std::sort
  and vqsort of the packed records, packing and unpacking added): the sort's time over it (orange:
  slower than the reference, teal: faster).
The numbers drawn go to OUT_DIR/FAMILY.tsv, a line per cell and form.
"""

import csv
import math
import os
import subprocess
import sys
import tempfile

HEADER = ("family,parameter,value,records,form,insert_ms,insert_low_ms,insert_high_ms,replace_ms,"
          "replace_low_ms,replace_high_ms,verdict,insert_vs_straight,replace_vs_straight,"
          "insert_floor_ms,replace_floor_ms,insert_efficiency,replace_efficiency,"
          "std_stable_sort_ms,std_sort_ms,vqsort_ms,pack_unpack_ms").split(",")
VERDICTS = ("insert faster", "replace faster", "can't tell")
REFERENCES = ("std_stable_sort_ms", "std_sort_ms", "vqsort_ms")

# Each map's scale: the log2 range its colours span (ratios beyond take the end colours), its
# colours at the low end, at 1 and at the high end, and the colour box's labels.
SCALES = {
    "crossover": (-4, 4, "#2166ac", "#f7f7f7", "#b2182b",
                  [("replace 16x", -4), ("4x", -2), ("equal", 0), ("4x", 2), ("insert 16x", 4)]),
    "speedup": (-2, 6, "#762a83", "#f7f7f7", "#1b7837",
                [("1/4", -2), ("1/2", -1), ("1", 0), ("2", 1), ("4", 2), ("16", 4), ("64", 6)]),
    "reference": (-3, 12, "#01665e", "#f7f7f7", "#b35806",
                  [("1/8", -3), ("1", 0), ("8", 3), ("64", 6), ("512", 9), ("4096", 12)]),
}
CANT_TELL_COLOUR = "#9e9e9e"


class SweepError(ValueError):
    pass


def number(text, where):
    """A cell's number; None where the cell is blank (not measured)."""
    if text.strip() == "":
        return None
    try:
        value = float(text)
    except ValueError:
        raise SweepError(f"{where}: {text!r} is not a number") from None
    if not math.isfinite(value) or value < 0:
        raise SweepError(f"{where}: {text!r} is not a time")
    return value


def read_sweep(path):
    """The rows of a sweep CSV as dicts (times and ratios as floats or None); SweepError for a
    file whose header does not begin with the sweep's columns, or with a malformed row."""
    with open(path, newline="", encoding="utf-8") as stream:
        reader = csv.reader(stream)
        header = next(reader, None)
        # Columns after the sweep's own (added later) are read past.
        if header is None or header[:len(HEADER)] != HEADER:
            raise SweepError(f"{path}: not the sweep's CSV; its first line must be "
                             f"{','.join(HEADER)}")
        rows = []
        for line_number, cells in enumerate(reader, start=2):
            if not cells:
                continue
            where = f"{path}:{line_number}"
            if len(cells) != len(header):
                raise SweepError(f"{where}: {len(cells)} cells, not {len(header)}")
            row = dict(zip(HEADER, cells))
            if row["verdict"] not in VERDICTS + ("",):
                raise SweepError(f"{where}: verdict {row['verdict']!r} is none of {VERDICTS}")
            try:
                row["records"] = int(row["records"])
            except ValueError:
                raise SweepError(f"{where}: records {row['records']!r} is not a number") from None
            for field in HEADER[5:]:
                if field != "verdict":
                    row[field] = number(row[field], f"{where} ({field})")
            rows.append(row)
    if not rows:
        raise SweepError(f"{path}: no rows")
    return rows


def value_order(values):
    """The parameter's values in numeric order where they are all numbers, else as given."""
    try:
        return sorted(values, key=float)
    except ValueError:
        return list(values)


def ratio(numerator, denominator):
    if numerator is None or denominator is None or numerator <= 0 or denominator <= 0:
        return None
    return numerator / denominator


def fastest_reference(row):
    """(the least reference time of a row, packing and unpacking added, the reference's column);
    (None, None) if none was timed."""
    timed = [(row[field], field) for field in REFERENCES if row[field] is not None]
    if not timed:
        return None, None
    ms, field = min(timed)
    return ms + (row["pack_unpack_ms"] or 0.0), field


def family_cells(rows):
    """{(family, parameter): (values, records, forms, cells)}, cells[(form, value, records)] the
    dict of one cell's ratios: crossover (replace / insert) with cant_tell, insert_speedup and
    replace_speedup (straight / form), insert_reference and replace_reference (sort / fastest
    reference)."""
    groups = {}
    for row in rows:
        groups.setdefault((row["family"], row["parameter"]), []).append(row)
    maps = {}
    for key, group in groups.items():
        values = value_order(list(dict.fromkeys(row["value"] for row in group)))
        records = sorted({row["records"] for row in group})
        forms = list(dict.fromkeys(row["form"] for row in group))
        forms.sort(key=lambda form: form != "straight")
        by_cell = {}
        for row in group:
            cell = (row["form"], row["value"], row["records"])
            if cell in by_cell:
                raise SweepError(f"two rows for {key[0]} {key[1]}={row['value']} at "
                                 f"{row['records']} records, form {row['form']}")
            by_cell[cell] = row
        cells = {}
        for (form, value, count), row in by_cell.items():
            reference, fastest = fastest_reference(row)
            # The speed-ups are the sweep's own: the straight form's time, timed beside this
            # form in the same run, over this form's.
            vector = form != "straight"
            cells[form, value, count] = {
                "crossover": ratio(row["replace_ms"], row["insert_ms"]),
                "cant_tell": row["verdict"] == "can't tell",
                "insert_speedup": row["insert_vs_straight"] if vector else None,
                "replace_speedup": row["replace_vs_straight"] if vector else None,
                "fastest": fastest,
                "insert_reference": ratio(row["insert_ms"], reference),
                "replace_reference": ratio(row["replace_ms"], reference),
            }
        maps[key] = (values, records, forms, cells)
    return maps


def factor_text(value):
    if value is None:
        return "-"
    if value >= 100:
        return f"{value:.0f}"
    if value >= 10:
        return f"{value:.1f}".rstrip("0").rstrip(".")
    return f"{value:.2g}" if value < 1 else f"{value:.2f}".rstrip("0").rstrip(".")


def records_text(count):
    return f"{count // 1000}k" if count % 1000 == 0 and count >= 1000 else str(count)


def quote(text):
    """text as a gnuplot string expression; its line breaks kept."""
    return '."\\n".'.join("'" + line.replace("'", "''") + "'" for line in text.split("\n"))


# The panels of a form's row: (title, scale, the cell's ratio, for the straight form too).
PANELS = [
    ("which sort wins", "crossover", "crossover", True),
    ("insert: speed-up over straight", "speedup", "insert_speedup", False),
    ("replace: speed-up over straight", "speedup", "replace_speedup", False),
    ("insert: time over fastest reference", "reference", "insert_reference", True),
    ("replace: time over fastest reference", "reference", "replace_reference", True),
]


def write_family(key, entry, stem, out_dir, scratch):
    """Draws one family's PNG, OUT_DIR/STEM.png, and writes its TSV; returns the PNG's path."""
    family, parameter = key
    values, records, forms, cells = entry
    png = os.path.join(out_dir, stem + ".png")
    with open(os.path.join(out_dir, stem + ".tsv"), "w", encoding="utf-8") as tsv:
        tsv.write("form\tvalue\trecords\treplace_over_insert\tcant_tell\tinsert_speedup\t"
                  "replace_speedup\tinsert_over_reference\treplace_over_reference\tfastest_reference\n")
        for form in forms:
            for value in values:
                for count in records:
                    cell = cells.get((form, value, count))
                    if cell is None:
                        continue
                    fields = [cell["crossover"], cell["insert_speedup"], cell["replace_speedup"],
                              cell["insert_reference"], cell["replace_reference"]]
                    text = ["" if f is None else f"{f:.4g}" for f in fields]
                    tsv.write(f"{form}\t{value}\t{count}\t{text[0]}\t"
                              f"{'yes' if cell['cant_tell'] else 'no'}\t" + "\t".join(text[1:]) +
                              f"\t{(cell['fastest'] or '')[:-3]}\n")

    # Which reference is the fastest, over the family's cells.
    fastest = [cell["fastest"] for (form, _, _), cell in cells.items()
               if form == "straight" and cell["fastest"]]
    if fastest:
        name = max(set(fastest), key=fastest.count)
        fastest_text = (f"the fastest reference: {name[:-3]}, in {fastest.count(name)} of "
                        f"{len(fastest)} cells")
    else:
        fastest_text = "no reference timed"
    # Room for a label of about six characters per cell.
    panel_width = max(380, 140 + 46 * len(values))
    panel_height = max(250, 140 + 34 * len(records))
    columns = len(PANELS)
    axes = [
        "set border; set colorbox",
        "set xtics (" + ", ".join(f"{quote(v)} {i}" for i, v in enumerate(values)) + ")",
        "set ytics (" + ", ".join(f"{quote(records_text(n))} {i}" for i, n in enumerate(records))
        + ")",
        "set xtics scale 0 rotate by 45 right; set ytics scale 0",
        f"set xlabel {quote(parameter)}; set ylabel 'records'",
    ]
    lines = [
        f"set terminal pngcairo size {columns * panel_width},{len(forms) * panel_height + 70} "
        "noenhanced font ',9'",
        f"set output {quote(png)}",
        f"set multiplot layout {len(forms)},{columns} title "
        + quote(f"{family}, swept by {parameter}: which sort wins and by how much, each form's "
                "speed-up over its straight form, each sort's time over the fastest reference "
                f"({fastest_text})\n"
                "(ratios of median CPU times, each cell labelled with its ratio; in 'which sort "
                "wins' the winner, I insert or R replace, and how many times faster; grey '?': "
                "the two sorts' intervals overlap; '-': not timed)")
        + " font ',11'",
        "set xrange [-0.5:%s]; set yrange [-0.5:%s]" % (len(values) - 0.5, len(records) - 0.5),
        *axes,
        "set cbtics scale 0 font ',8'",
        "unset key",
    ]
    for form_index, form in enumerate(forms):
        for panel_index, (title, scale, field, for_straight) in enumerate(PANELS):
            lines.append(f"set title {quote(f'{form}: {title}')}")
            if form == "straight" and not for_straight:
                lines += ["unset border; unset xtics; unset ytics; unset xlabel; unset ylabel;"
                          " unset colorbox",
                          "set label 1 'the straight form itself' at graph 0.5, 0.5 center",
                          "plot NaN notitle",
                          "unset label 1", *axes]
                continue
            low, high, low_colour, middle_colour, high_colour, tics = SCALES[scale]
            data = os.path.join(scratch, f"{form_index}.{panel_index}.dat")
            with open(data, "w", encoding="utf-8") as stream:
                for x, value in enumerate(values):
                    for y, count in enumerate(records):
                        cell = cells.get((form, value, count))
                        shown = cell[field] if cell else None
                        cant_tell = bool(cell and field == "crossover" and cell["cant_tell"])
                        colour = "NaN" if shown is None or cant_tell else repr(math.log2(shown))
                        if cant_tell:
                            label = "?"
                        elif field == "crossover" and shown is not None:
                            # The winner's initial and factor.
                            label = (f"I {factor_text(shown)}" if shown >= 1
                                     else f"R {factor_text(1 / shown)}")
                        else:
                            label = factor_text(shown)
                        stream.write(f"{x} {y} {colour} {int(cant_tell)} \"{label}\"\n")
            lines += [
                f"set cbrange [{low}:{high}]",
                f"set palette defined ({low} {quote(low_colour)}, 0 {quote(middle_colour)}, "
                f"{high} {quote(high_colour)})",
                "set cbtics (" + ", ".join(f"{quote(text)} {at}" for text, at in tics) + ")",
                f"plot {quote(data)} using 1:2:($1-0.5):($1+0.5):($2-0.5):($2+0.5):3 with boxxy "
                "fs solid 1.0 noborder lc palette, "
                f"'' using ($4 > 0 ? $1 : NaN):2:($1-0.5):($1+0.5):($2-0.5):($2+0.5) with boxxy"
                f" fs solid 1.0 noborder lc rgb {quote(CANT_TELL_COLOUR)}, "
                "'' using 1:2:5 with labels font ',8'",
            ]
    lines.append("unset multiplot")
    script = os.path.join(scratch, "maps.gp")
    with open(script, "w", encoding="utf-8") as stream:
        stream.write("\n".join(lines) + "\n")
    subprocess.run(["gnuplot", script], check=True)
    return png


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    rows = read_sweep(argv[1])
    out_dir = argv[2]
    os.makedirs(out_dir, exist_ok=True)
    maps = family_cells(rows)
    families = [family for family, _ in maps]
    for key, entry in maps.items():
        # A family swept by two parameters gets a file per parameter.
        stem = key[0] if families.count(key[0]) == 1 else f"{key[0]}-{key[1]}"
        with tempfile.TemporaryDirectory() as scratch:
            png = write_family(key, entry, stem, out_dir, scratch)
        values, records, forms, _ = entry
        print(f"wrote {png}: {key[0]} by {key[1]}, {len(values)} values x {len(records)} sizes, "
              f"forms {' '.join(forms)}")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except SweepError as error:
        print(error, file=sys.stderr)
        sys.exit(1)
