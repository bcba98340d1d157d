#!/usr/bin/python3
"""Usage: check_run_viewer.py PAGE SAVED_RUN DATA_DIR WORK_DIR

Opens the run viewer PAGE (viewer/runs.html) from the file system in headless Chromium, driven
through chromium-driver by Debian's python3-selenium, and uses it as a user does: runs chosen in its
file dialog (several at once, also bad ones), dropped on the page, the time axis switched, a run
removed, the page printed. Fed SAVED_RUN (a run the build's own sortbench wrote), DATA_DIR's
early-stopped run, UTF-8 copies with CRLF line ends and files that are not runs, it checks what is
drawn against the files as this script reads them: each line's points against the file's last table
(their values and where they lie on the axes), the labels, the title (the decoded verdict), each
run's table with the ratio of the two sorts, and that each bad file is refused by name while the
runs drawn before stay. Screenshots (one, two and three runs, the refusals, print) and the work
files go to WORK_DIR, emptied first.

Chromium is `chromium` on PATH or SORTBENCH_CHROMIUM, its driver `chromedriver` on PATH or
SORTBENCH_CHROMEDRIVER. A check that cannot run (no browser, no driver, no selenium) fails, naming
what is missing.
"""
import base64
import math
import os
import re
import shutil
import sys
import tempfile
import traceback
from pathlib import Path

INSTALL_HINT = (
    "bash scripts/install-packages.sh linux installs chromium, chromium-driver and python3-selenium"
)
try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError as error:
    print(f"run viewer: FAILED: cannot import selenium ({error}); {INSTALL_HINT}", file=sys.stderr)
    sys.exit(1)

# The verdict and early-stop lines in code page 932, as the program writes them; decoded by
# Python's own cp932 codec, so that the page's decoding is checked against another one.
EARLY_STOP = bytes.fromhex(
    "916f95fb82cc835c815b836782c5814135956288c88fe382cc8db782aa957482ab82dc82b582bd"
).decode("cp932")
VERDICT_PREFIX = bytes.fromhex("82b182cc504382c582cd8141").decode("cp932")
VERDICT_SUFFIX = bytes.fromhex("835c815b836782cc95fb82aa91ac82a282c582b7").decode("cp932")
VERDICTS = {sort: VERDICT_PREFIX + sort + VERDICT_SUFFIX for sort in ("insert", "replace")}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message, file=sys.stderr)
    return condition


class Expected:
    """A run as this script reads the file: its last table and its last lines."""

    def __init__(self, path, label=None):
        raw = Path(path).read_bytes()
        try:
            text = raw.decode("utf-8")
            self.encoding = "UTF-8"
        except UnicodeDecodeError:
            text = raw.decode("cp932")
            self.encoding = "code page 932"
        lines = [line.rstrip("\r") for line in text.split("\n")]
        while lines and lines[-1].strip() == "":
            lines.pop()
        header = max(
            i for i, line in enumerate(lines) if line == "data count insert        | replace"
        )
        self.rows = []
        for line in lines[header + 1 :]:
            fields = line.split()
            if len(fields) != 3 or not fields[0].isdigit():
                break
            self.rows.append((int(fields[0]), fields[1], fields[2]))
        self.label = label or Path(path).name
        tail = lines[header + 1 + len(self.rows) :]
        self.verdict = tail[-1] if tail and tail[-1] in VERDICTS.values() else None
        self.stop = tail[0] if len(tail) == 2 and tail[0] == EARLY_STOP else None

    def values(self, sort):
        column = 1 if sort == "insert" else 2
        return [(row[0], row[column]) for row in self.rows]


def start_browser(work):
    chromium = os.environ.get("SORTBENCH_CHROMIUM") or shutil.which("chromium")
    driver_path = os.environ.get("SORTBENCH_CHROMEDRIVER") or shutil.which("chromedriver")
    if not chromium or not os.access(chromium, os.X_OK):
        sys.exit(
            "run viewer: FAILED: no Chromium (chromium on PATH or SORTBENCH_CHROMIUM); "
            + INSTALL_HINT
        )
    if not driver_path or not os.access(driver_path, os.X_OK):
        sys.exit(
            "run viewer: FAILED: no chromedriver (on PATH or SORTBENCH_CHROMEDRIVER); "
            + INSTALL_HINT
        )
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in (
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--window-size=1280,800",
        "--user-data-dir=" + tempfile.mkdtemp(prefix="profile-", dir=work),
    ):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    service = Service(executable_path=driver_path, log_path=str(Path(work) / "chromedriver.log"))
    return webdriver.Chrome(service=service, options=options)


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        driver.get(url)
        self.batches = 0
        self.wait_batches()

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def wait_batches(self):
        """Waits until the page has dealt with every batch of files given so far."""
        want = str(self.batches)
        try:
            WebDriverWait(self.driver, 20).until(
                lambda d: d.execute_script("return document.body.dataset.batchesDone") == want
            )
        except TimeoutException:
            raise AssertionError(f"the page did not finish reading batch {want} of files")

    def choose(self, *paths):
        """Chooses files in the page's file dialog, all at once."""
        self.driver.find_element(By.ID, "files").send_keys("\n".join(str(p) for p in paths))
        self.batches += 1
        self.wait_batches()

    def drop(self, name, data):
        """Drops a file of that name and contents on the page, as from a file manager."""
        self.js(
            """
            const bytes = Uint8Array.from(atob(arguments[1]), c => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([bytes], arguments[0]));
            const target = document.getElementById('runs');
            for (const type of ['dragenter', 'dragover', 'drop']) {
              target.dispatchEvent(new DragEvent(type, {dataTransfer: transfer, bubbles: true,
                                                        cancelable: true}));
            }""",
            name,
            base64.b64encode(data).decode(),
        )
        self.batches += 1
        self.wait_batches()

    def set_scale(self, value):
        self.driver.find_element(By.CSS_SELECTOR, f'input[name="scale"][value="{value}"]').click()

    def state(self):
        """What is drawn, read from the DOM."""
        return self.js(
            """
            const chart = document.getElementById('chart');
            const area = chart.querySelector('rect.plot-area');
            const attrs = e => Object.fromEntries(Array.from(e.attributes, a => [a.name, a.value]));
            return {
              shown: getComputedStyle(chart).display !== 'none',
              data: Object.assign({}, chart.dataset),
              area: area && ['x', 'y', 'width', 'height'].map(k => Number(area.getAttribute(k))),
              series: Array.from(chart.querySelectorAll('polyline.series'), attrs),
              groups: Array.from(chart.querySelectorAll('g.run-series'), g => ({
                run: g.dataset.run, sort: g.dataset.sort,
                points: Array.from(g.querySelectorAll('.point'),
                                   p => [p.dataset.count, p.dataset.ms]),
                centres: Array.from(g.querySelectorAll('.point'), p => {
                  const box = p.getBBox();
                  return [box.x + box.width / 2, box.y + box.height / 2];
                })})),
              title: (chart.querySelector('#chart-title') || {}).textContent,
              verdicts: Array.from(chart.querySelectorAll('.run-verdict'),
                                   t => [t.dataset.run, t.textContent]),
              legend: Array.from(chart.querySelectorAll('.legend-text'), t => t.textContent),
              yTicks: Array.from(chart.querySelectorAll('.y-tick'), t => t.textContent),
              sections: Array.from(document.querySelectorAll('section.run'), s => ({
                run: s.dataset.run,
                heading: s.querySelector('h2 .name').textContent,
                verdicts: Array.from(s.querySelectorAll('p.verdict'), p => p.textContent),
                rows: Array.from(s.querySelectorAll('tbody tr'),
                                 r => Array.from(r.cells, c => c.textContent))})),
              refusals: Array.from(document.querySelectorAll('#refusals li'), li => li.textContent),
              images: document.querySelectorAll('img').length,
              requests: performance.getEntriesByType('resource').map(e => e.name),
            };"""
        )

    def screenshot(self, path):
        """The whole page as a PNG, as wide as the window and as tall as its content."""
        width, height = self.js(
            """const page = document.documentElement;
            return [Math.max(window.innerWidth, page.scrollWidth), Math.ceil(page.scrollHeight)]"""
        )
        shot = self.driver.execute_cdp_cmd(
            "Page.captureScreenshot",
            {
                "format": "png",
                "captureBeyondViewport": True,
                "clip": {"x": 0, "y": 0, "width": width, "height": height, "scale": 1},
            },
        )
        Path(path).write_bytes(base64.b64decode(shot["data"]))


def check_drawn(page, runs, what):
    """Checks the chart and tables against the expected runs, in the order they were given."""
    state = page.state()
    if not check(
        state["shown"] and state["area"],
        f"{what}: no chart is shown; the page says: {state['refusals']}",
    ):
        return state
    check(
        state["images"] == 0 and state["requests"] == [],
        f"{what}: the page made an element or a request from a file: {state['images']} images, "
        f"requests {state['requests']}",
    )
    scale = state["data"].get("scale")
    x_max = float(state["data"]["xMax"])
    y_min, y_max = float(state["data"]["yMin"]), float(state["data"]["yMax"])
    left, top, width, height = state["area"]

    def pixel(count, ms):
        x = left + count / x_max * width
        if scale == "log":
            fraction = (math.log10(ms) - math.log10(y_min)) / (
                math.log10(y_max) - math.log10(y_min)
            )
        else:
            fraction = (ms - y_min) / (y_max - y_min)
        return x, top + height - fraction * height

    series = {(s["data-run"], s["data-sort"]): s for s in state["series"]}
    check(
        len(state["series"]) == 2 * len(runs),
        f"{what}: {len(state['series'])} lines drawn, expected {2 * len(runs)}",
    )
    colours = []
    for run in runs:
        for sort in ("insert", "replace"):
            line = series.get((run.label, sort))
            if not check(line is not None, f"{what}: no {sort} line for {run.label}"):
                continue
            want = run.values(sort)
            got = [tuple(v.split(":")) for v in line["data-values"].split()]
            check(
                got == [(str(c), ms) for c, ms in want],
                f"{what}: the {sort} line of {run.label} holds {got}, the file's last table {want}",
            )
            points = [tuple(map(float, p.split(","))) for p in line["points"].split()]
            check(
                len(points) == len(want),
                f"{what}: the {sort} line of {run.label} has {len(points)} points, "
                f"expected {len(want)}",
            )
            for (count, ms), (x, y) in zip(want, points):
                wx, wy = pixel(count, float(ms))
                check(
                    abs(x - wx) < 0.01 and abs(y - wy) < 0.01,
                    f"{what}: {run.label} {sort} at {count}: point ({x}, {y}), "
                    f"expected ({wx:.2f}, {wy:.2f}) on a {scale} axis",
                )
                check(
                    left - 0.01 <= x <= left + width + 0.01
                    and top - 0.01 <= y <= top + height + 0.01,
                    f"{what}: {run.label} {sort} at {count} lies outside the plot area",
                )
            colours.append(line["stroke"])
            check(
                ("stroke-dasharray" in line) == (sort == "replace"),
                f"{what}: the {sort} line of {run.label} should be "
                + ("dashed" if sort == "replace" else "solid"),
            )
        groups = {(g["run"], g["sort"]): g for g in state["groups"]}
        for sort in ("insert", "replace"):
            group = groups.get((run.label, sort), {"points": None, "centres": []})
            check(
                group["points"] == [[str(c), ms] for c, ms in run.values(sort)],
                f"{what}: the {sort} markers of {run.label} are {group['points']}",
            )
            for (count, ms), (x, y) in zip(run.values(sort), group["centres"]):
                wx, wy = pixel(count, float(ms))
                check(
                    abs(x - wx) < 0.01 and abs(y - wy) < 0.01,
                    f"{what}: the {sort} marker of {run.label} at {count} lies at "
                    f"({x:.2f}, {y:.2f}), "
                    f"not on its point ({wx:.2f}, {wy:.2f})",
                )
    check(
        all(colours[i] == colours[i + 1] for i in range(0, len(colours), 2))
        and len(set(colours[::2])) == len(runs),
        f"{what}: colours {colours}: one per run expected",
    )
    check(
        state["legend"]
        == [f"{run.label}: {sort}" for run in runs for sort in ("insert", "replace")],
        f"{what}: the legend reads {state['legend']}",
    )

    if len(runs) == 1:
        run = runs[0]
        want = run.verdict or f"run incomplete, last data count {run.rows[-1][0]}"
        check(state["title"] == want, f"{what}: the title is {state['title']!r}, expected {want!r}")
    else:
        check(
            state["title"] == f"Average time of one run, {len(runs)} runs",
            f"{what}: the title is {state['title']!r}",
        )
        verdicts = dict(state["verdicts"])
        for run in runs:
            line = verdicts.get(run.label, "")
            check(
                line.startswith(run.label + ": ") and (run.verdict is None or run.verdict in line),
                f"{what}: the title line of {run.label} reads {line!r}, "
                f"expected its verdict {run.verdict!r}",
            )

    sections = {s["run"]: s for s in state["sections"]}
    check(
        [s["run"] for s in state["sections"]] == [run.label for run in runs],
        f"{what}: the tables are of {[s['run'] for s in state['sections']]}",
    )
    for run in runs:
        section = sections.get(run.label)
        if not check(section is not None, f"{what}: no table of {run.label}"):
            continue
        check(
            section["heading"] == run.label,
            f"{what}: the table of {run.label} is headed {section['heading']!r}",
        )
        want_verdicts = [line for line in (run.stop, run.verdict) if line]
        check(
            section["verdicts"] == want_verdicts,
            f"{what}: the table of {run.label} shows the lines {section['verdicts']}, "
            f"expected {want_verdicts}",
        )
        want_rows = [[str(c), i, r, f"{float(i) / float(r):.2f}"] for c, i, r in run.rows]
        check(
            section["rows"] == want_rows,
            f"{what}: the table of {run.label} is {section['rows']}, expected {want_rows}",
        )
    return state


def check_refused(state, refused, what):
    """Each (file name, reason fragment) has its refusal, which begins with the name; no others."""
    messages = state["refusals"]
    check(
        len(messages) == len(refused),
        f"{what}: {len(messages)} refusals, expected {len(refused)}: {messages}",
    )
    for name, reason in refused:
        hits = [m for m in messages if m.startswith(name + " was not drawn: ")]
        check(
            len(hits) == 1 and reason in hits[0],
            f"{what}: the refusal of {name!r} should say {reason!r}; the refusals are {messages}",
        )


def check_no_script_errors(driver, what):
    errors = [entry["message"] for entry in driver.get_log("browser") if entry["level"] == "SEVERE"]
    check(not errors, f"{what}: the page logged errors: {errors}")


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    page_path, saved_run, data, work = (Path(a).resolve() for a in sys.argv[1:])
    shutil.rmtree(work, ignore_errors=True)
    files = work / "files"
    files.mkdir(parents=True)
    url = page_path.as_uri()

    # The files: the build's own run under a name of its own, the early-stopped run, UTF-8 copies.
    fresh = files / "this-build.txt"
    shutil.copyfile(saved_run, fresh)
    early = files / "early_stop_run.txt"
    shutil.copyfile(data / "early_stop_run.txt", early)
    other = files / "other-machine-utf8.txt"
    # As an editor may save it: the blank after the last time of a line dropped.
    other.write_bytes(
        (data / "full_run.golden.txt")
        .read_bytes()
        .decode("cp932")
        .replace(" \n", "\n")
        .replace("\n", "\r\n")
        .encode("utf-8")
    )
    fresh_utf8 = files / "this-build-utf8.txt"
    fresh_utf8.write_bytes(
        b"\xef\xbb\xbf"
        + fresh.read_bytes()  # with a byte order mark, as Notepad writes UTF-8
        .decode("cp932")
        .replace("\n", "\r\n")
        .encode("utf-8")
    )
    check(
        fresh.read_bytes().startswith(b"insert sort\n"), f"the saved run {saved_run} is not a run"
    )
    # The cuts are of the full run of data/: a saved run may have stopped early (an emulator's).
    full_lines = (data / "full_run.golden.txt").read_bytes().split(b"\n")
    # Cut inside the fifth table: its header and three of its five rows (lines 1 to 4 of a data
    # count k are the headings and times, then the header and k rows).
    fifth_table = sum(5 + k for k in range(1, 5)) + 4
    bad = {
        "notes.txt": (b"some notes\nabout a run\n", 'its first line is "some notes"'),
        "picture.png": (b"\x89PNG\r\n\x1a\n" + bytes(range(256)) * 8, "binary"),
        "empty.txt": (b"", "the file is empty"),
        "cut-in-table.txt": (
            b"\n".join(full_lines[: fifth_table + 4]) + b"\n",
            "cut off inside the table of data count 50000, which has 3 of its 5 rows",
        ),
        "cut-in-row.txt": (
            b"\n".join(full_lines[: fifth_table + 3]) + b"\n" + full_lines[fifth_table + 3][:20],
            "cut off inside the table of data count 50000, which has 2 of its 5 rows",
        ),
        '<img src=x onerror="window.pwned=1">.txt': (
            b'<img src=x onerror="window.pwned=1"><script>window.pwned=2</script>\n',
            'its first line is "<img src=x onerror=',
        ),
        "latin1.txt": (
            "insert sort\ncaf\u00e9 \u00ff\n".encode("latin-1"),
            "neither UTF-8 nor code page 932",
        ),
        "huge.txt": (
            b"insert sort\n" + b" " * (1 << 21),
            f"it is {12 + (1 << 21)} bytes, far more than a run",
        ),
    }
    for name, (content, _) in bad.items():
        (files / name).write_bytes(content)
    cut_after_table = files / "cut-after-table.txt"
    cut_after_table.write_bytes(b"\n".join(full_lines[:16]) + b"\n")

    driver = start_browser(work)
    try:
        page = Page(driver, url)
        check(not page.state()["shown"], "the chart shows before any run is given")
        page.screenshot(work / "empty.png")

        # One run, the build's own: linear, then logarithmic, then linear again.
        one = [Expected(fresh)]
        check(one[0].verdict is not None, f"the saved run {saved_run} has no verdict line")
        page.choose(fresh)
        state = check_drawn(page, one, "one run (linear)")
        check(
            state["data"].get("scale") == "linear" and float(state["data"]["yMin"]) == 0,
            f"one run: the time axis should start linear at 0: {state['data']}",
        )
        page.screenshot(work / "one-run.png")
        page.set_scale("log")
        state = check_drawn(page, one, "one run (logarithmic)")
        check(
            state["data"].get("scale") == "log",
            "the switch does not make the time axis logarithmic",
        )
        ticks = [float(t) for t in state["yTicks"]]
        mantissas = [t / 10 ** math.floor(math.log10(t) + 1e-9) for t in ticks]
        check(
            len(ticks) >= 2 and all(min(abs(m - k) for k in (1, 2, 5)) < 1e-9 for m in mantissas),
            f"logarithmic ticks {state['yTicks']}: powers of ten (with 2 and 5 between) expected",
        )
        page.screenshot(work / "one-run-log.png")
        page.set_scale("linear")
        check_drawn(page, one, "one run (linear again)")

        # Two and three runs, added one at a time: the runs drawn before stay.
        two = one + [Expected(early)]
        check(
            two[1].stop is not None and two[1].verdict == VERDICTS["replace"],
            "early_stop_run.txt no longer ends with the early stop and the replace verdict",
        )
        page.choose(early)
        check_drawn(page, two, "two runs")
        page.screenshot(work / "two-runs.png")
        three = two + [Expected(other)]
        page.choose(other)
        state = check_drawn(page, three, "three runs")
        check(state["refusals"] == [], f"three runs: refusals {state['refusals']}")
        page.screenshot(work / "three-runs.png")
        page.set_scale("log")
        check_drawn(page, three, "three runs (logarithmic)")
        page.screenshot(work / "three-runs-log.png")
        page.set_scale("linear")

        # Bad files chosen together with a good one: the good one is drawn, each bad one refused
        # by name and reason, the runs already drawn stay, nothing in a file runs.
        four = three + [Expected(fresh_utf8)]
        page.choose(*(files / name for name in bad), fresh_utf8)
        state = check_drawn(page, four, "bad files with a good one")
        check_refused(state, [(name, reason) for name, (_, reason) in bad.items()], "bad files")
        check(page.js("return window.pwned") is None, "a file's text ran as code")
        page.screenshot(work / "refusals.png")
        # The same file once more: another run with a label of its own.
        page.choose(early)
        five = four + [Expected(early, "early_stop_run.txt (2)")]
        state = check_drawn(page, five, "the same file twice")
        check(
            state["refusals"] == [], f"a good file left the refusals before it: {state['refusals']}"
        )

        # Removing a run leaves the others as they were.
        page.driver.find_elements(By.CSS_SELECTOR, "section.run h2 button")[1].click()
        check_drawn(
            page, [run for run in five if run.label != "early_stop_run.txt"], "a run removed"
        )

        # Printed: the controls left out, the chart and the tables kept.
        # As on Letter paper within the page's margins of 12 mm, where the PDF below prints.
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        driver.execute_cdp_cmd(
            "Emulation.setDeviceMetricsOverride",
            {"width": 725, "height": 1000, "deviceScaleFactor": 1, "mobile": False},
        )
        shown = page.js(
            """return ['.controls', '#chart', '#runs', 'section.run h2 button'].map(
            s => getComputedStyle(document.querySelector(s)).display)"""
        )
        check(
            shown[0] == "none" and shown[1] != "none" and shown[2] != "none" and shown[3] == "none",
            f"printed, .controls, the chart, the tables and a remove button display as {shown}",
        )
        widths = page.js(
            "return [document.documentElement.clientWidth, document.documentElement.scrollWidth]"
        )
        check(
            widths[1] <= widths[0],
            f"printed, the page is {widths[1]} px wide, wider than the paper's {widths[0]} px",
        )
        page.screenshot(work / "print.png")
        pdf = base64.b64decode(
            driver.execute_cdp_cmd("Page.printToPDF", {"printBackground": True})["data"]
        )
        (work / "print.pdf").write_bytes(pdf)
        check(pdf.startswith(b"%PDF"), "printing gave no PDF")
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        check_no_script_errors(driver, "the first page")

        # A fresh page: a run cut off after a complete table is drawn as incomplete; a dropped run
        # is drawn, a dropped bad file refused.
        page = Page(driver, url)
        page.choose(cut_after_table)
        check_drawn(page, [Expected(cut_after_table)], "a run cut after its second table")
        page = Page(driver, url)
        page.drop("dropped.txt", early.read_bytes())
        state = check_drawn(page, [Expected(early, "dropped.txt")], "a dropped run")
        check(state["title"] == VERDICTS["replace"], f"a dropped run: title {state['title']!r}")
        page.screenshot(work / "dropped-early-stop.png")
        page.drop("dropped-notes.txt", b"insert sort\nnot a time\n")
        state = check_drawn(page, [Expected(early, "dropped.txt")], "a dropped bad file")
        check_refused(
            state,
            [("dropped-notes.txt", "line 2 should be the three insert times")],
            "a dropped bad file",
        )
        check_no_script_errors(driver, "the fresh pages")
    except Exception:
        failures.append("the check stopped: " + traceback.format_exc())
        print(failures[-1], file=sys.stderr)
        try:
            page.screenshot(work / "failure.png")
        except Exception:
            pass
    finally:
        driver.quit()

    if failures:
        print(
            f"run viewer: FAILED: {len(failures)} checks failed; screenshots in {work}",
            file=sys.stderr,
        )
        sys.exit(1)
    print(f"run viewer: all checks passed; screenshots in {work}")


if __name__ == "__main__":
    main()
