#!/usr/bin/env python3
"""Times Orrindale's joins against the office's own load-and-export floor on generated
corpora, plain and keeping the cells' types, with and without reader offices, and
prints the figures with their ratios, the peak memory of our process and the peak of
the offices' memory together (sampled from /proc while each run lasts). In the same
run it times what other tools give from the same inputs, when they are installed:
csvkit's csvstack over the office's export and Gnumeric's ssconvert (BENCH_PEERS=0
leaves them out), and Miller's mlr --icsv --ocsv cat over the CSV inputs.

usage: bench/run-bench.py [BUILD_DIR]       (default: build)
Each figure is the median of BENCH_REPEATS runs (default 3). BENCH_MODES, modes
separated by commas ("--sheet --keep-types,--workbook"), times only those. Each mode is
timed as a user runs it ("default": reader offices as the machine's cores allow) and
without reader offices; the joins Orrindale writes itself also with an .xlsx result (all
but the typed workbook), the plain one-sheet join with a .csv result. Then a corpus
of CSV files as other programs write them, joined plain to .csv and .ods against the
office's own conversion of the same files, and the same files with a header row each
joined to .csv with One header against Miller (BENCH_CSV=0 leaves it out). Then
BENCH_MANY_FILES one-row CSV files in one folder (default 100,000; BENCH_MANY=0 leaves it
out) joined to .csv with One header against csvkit's csvstack. Then one sheet of
16 M cells (BENCH_LARGE_ROWS rows of 10 columns, default 1,600,000; BENCH_LARGE=0
leaves it out) joined to .csv, to .ods, and keeping its types. Then our peak memory
joining one CSV file of BENCH_BIG_CSV_MIB MiB (default 1024; BENCH_BIG_CSV=0 leaves it
out). Last, our peak memory joining one cell of 100 MiB of text (BENCH_LONG_CELL=0
leaves it out).
"""
import csv
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
ORRINDALE = os.path.join(BUILD, "bin", "orrindale")
CACHE = os.path.join(BUILD, "bench-corpus")
CSV_FILTER = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1"
CONFIGS = [(100, 1, 2000, 10), (20, 2, 200, 8)]


REPEATS = int(os.environ.get("BENCH_REPEATS", "3"))
MODES = [mode.strip() for mode in os.environ.get(
    "BENCH_MODES", "--sheet,--workbook,--sheet --keep-types,--workbook --keep-types").split(",")]


def timed(command, **kwargs):
    """Runs a command REPEATS times under /usr/bin/time: the median (seconds, peak
    resident MiB of the program, peak MiB of the offices), since a 2-core machine's
    timings vary from run to run."""
    runs = sorted(timed_once(command, **kwargs) for _ in range(REPEATS))
    return runs[len(runs) // 2]


def offices_resident_kib():
    """The resident memory of every office of ours (private profiles under an
    "orrindale" folder), added up."""
    total = 0
    for status in glob.glob("/proc/[0-9]*/status"):
        try:
            with open(status) as f:
                text = f.read()
            if "\nName:\tsoffice.bin" not in "\n" + text:
                continue
            with open(status.replace("status", "cmdline"), "rb") as f:
                if b"orrindale" not in f.read():
                    continue
            total += int(text.split("VmRSS:")[1].split()[0])
        except (OSError, IndexError, ValueError):
            continue  # a process that ended meanwhile
    return total


class OfficeMemory:
    """Samples the offices' memory four times a second while a run lasts."""

    def __enter__(self):
        self.peak = 0
        self._done = threading.Event()
        self._thread = threading.Thread(target=self._sample)
        self._thread.start()
        return self

    def _sample(self):
        while not self._done.wait(0.25):
            self.peak = max(self.peak, offices_resident_kib())

    def __exit__(self, *exc):
        self._done.set()
        self._thread.join()


def timed_once(command, **kwargs):
    with tempfile.NamedTemporaryFile("r", suffix=".time") as report, OfficeMemory() as offices:
        subprocess.run(["/usr/bin/time", "-f", "%e %M", "-o", report.name] + command, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
        seconds, kib = report.read().split()[-2:]
    return float(seconds), int(kib) / 1024, offices.peak / 1024


def corpus(files, sheets, rows, cols):
    folder = os.path.join(CACHE, "%dx%dx%dx%d" % (files, sheets, rows, cols))
    if len(glob.glob(os.path.join(folder, "*.ods"))) != files:
        shutil.rmtree(folder, ignore_errors=True)
        subprocess.run([sys.executable, os.path.join(HERE, "make_corpus.py"), str(files), str(sheets),
                        str(rows), str(cols), folder], check=True)
    return sorted(glob.glob(os.path.join(folder, "*.ods")))


def csv_corpus(files, rows, cols, header=False):
    """FILES CSV files of ROWS x COLS fields as a program other than the office writes
    them: the mixed cells of make_corpus.py (texts with commas, quotes, line breaks and
    non-Latin letters, numbers, ISO dates, empty fields, zero-padded codes); with header,
    a header row of the same names above them in every file."""
    sys.path.insert(0, HERE)
    from make_corpus import cell  # noqa: E402 (its generator, without the office)
    import random
    folder = os.path.join(CACHE, "csv-%s%dx%dx%d" % ("h-" if header else "", files, rows, cols))
    paths = [os.path.join(folder, "branch%03d.csv" % i) for i in range(1, files + 1)]
    if all(os.path.exists(p) for p in paths):
        return paths
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(files * 7919 + rows)
    for path in paths:
        with open(path, "w", newline="", encoding="utf-8") as f:
            writer = csv.writer(f)
            if header:
                writer.writerow(["column %d" % (col + 1) for col in range(cols)])
            for row in range(rows):
                fields = []
                for col in range(cols):
                    value = cell(rng, row, col)
                    fields.append("" if value is None else str(value))
                writer.writerow(fields)
    return paths


def csv_inputs(env):
    """The plain join of CSV inputs, which Orrindale reads itself, against the office's
    own conversion of the same files to CSV."""
    inputs = csv_corpus(100, 2000, 10)
    print("\n== 100 CSV files x 2000 rows x 10 columns (read by Orrindale) ==")
    with tempfile.TemporaryDirectory(prefix="orrindale-bench-") as work:
        profile = os.path.join(work, "profile")
        floor_dir = os.path.join(work, "floor")
        os.makedirs(floor_dir)
        timed_once(soffice(profile, "--terminate_after_init"))
        floor, _, floor_office = timed(soffice(profile, "--convert-to", CSV_FILTER, "--outdir",
                                               floor_dir, *inputs))
        print("%-56s %7.2f s  %17s  office %5.0f MiB"
              % ("office floor (convert-to csv of the CSV files)", floor, "", floor_office))
        for suffix in (".csv", ".ods"):
            seconds, mem, offices = timed([ORRINDALE, "--sheet", "--force", "--output",
                                           os.path.join(work, "joined" + suffix)] + inputs, env=env)
            print("%-56s %7.2f s  %5.2fx floor  ours %4.0f MiB  offices %5.0f MiB"
                  % ("--sheet --output %s" % suffix, seconds, seconds / floor, mem, offices))
    with_header(env)


def with_header(env):
    """The same cells with a header row in every file, joined to .csv under one header,
    against Miller joining them as a general CSV tool does (a black box, when
    installed): the cost of a text join beside a text tool's."""
    inputs = csv_corpus(100, 2000, 10, header=True)
    print("\n== 100 CSV files x 2000 rows x 10 columns, a header row each ==")
    with tempfile.TemporaryDirectory(prefix="orrindale-bench-") as work:
        figures = []
        if shutil.which("mlr"):
            stacked = os.path.join(work, "mlr.csv")
            figures.append(("mlr --icsv --ocsv cat -> .csv",) + timed(
                ["sh", "-c", 'mlr --icsv --ocsv cat "$@" > "$0"', stacked] + inputs))
        for suffix in (".csv", ".xlsx", ".ods"):
            figures.append(("--sheet --header-once --output %s" % suffix,) + timed(
                [ORRINDALE, "--sheet", "--header-once", "--force", "--output",
                 os.path.join(work, "joined" + suffix)] + inputs, env=env))
        # libxlsxwriter by itself, writing the joined cells: the least an .xlsx can take.
        library = subprocess.run([os.path.join(BUILD, "bench", "bench_xlsxwriter"),
                                  os.path.join(work, "joined.csv"), os.path.join(work, "lx.xlsx")],
                                 capture_output=True, text=True)
        peer = figures[0][1] if shutil.which("mlr") else None
        for label, seconds, mem, offices in figures:
            print("%-56s %7.2f s  %s  peak %4.0f MiB  offices %5.0f MiB"
                  % (label, seconds, "%5.2fx mlr" % (seconds / peer) if peer else "",
                     mem, offices))
        print(library.stdout.strip() or library.stderr.strip())
        total = re.search(r"total ([0-9.]+) s", library.stdout)
        if peer and total:
            print("libxlsxwriter alone: %5.2fx mlr" % (float(total.group(1)) / peer))


def many_files(env):
    """BENCH_MANY_FILES one-row CSV files of one folder, made once in the bench cache,
    joined to .csv under one header, the folder named (the join timed with its scan),
    against csvkit's csvstack over the same files (a black box, when installed): what a
    join costs a file beside a text tool. csvstack gets the names from the shell, in
    the folder, with room for their arguments."""
    count = int(os.environ.get("BENCH_MANY_FILES", "100000"))
    folder = os.path.join(CACHE, "many-%d" % count)
    made = os.path.join(folder, ".made")  # hidden: neither tool joins it
    if not os.path.exists(made):
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        for i in range(1, count + 1):
            with open(os.path.join(folder, "%06d.csv" % i), "w") as f:
                f.write("id,name\n%d,row %d\n" % (i, i))
        open(made, "w").close()
    print("\n== %d one-row CSV files in one folder; goal: <= 0.5x csvstack, <= 64 MiB =="
          % count)
    with tempfile.TemporaryDirectory(prefix="orrindale-bench-") as work:
        figures = []
        if shutil.which("csvstack"):
            stacked = os.path.join(work, "csvstack.csv")
            figures.append(("csvstack *.csv -> .csv", stacked) + timed(
                ["sh", "-c", 'ulimit -s 65536 2>/dev/null; cd "$0" && exec csvstack *.csv > "$1"',
                 folder, stacked]))
        joined = os.path.join(work, "joined.csv")
        figures.append(("--sheet --header-once --output .csv FOLDER", joined) + timed(
            [ORRINDALE, "--sheet", "--header-once", "--force", "--output", joined, folder],
            env=env))
        peer = figures[0][2] if len(figures) > 1 else None
        for label, output, seconds, mem, _ in figures:
            with open(output, "rb") as f:
                lines = sum(1 for _ in f)
            print("%-56s %7.2f s  %s  peak %4.0f MiB  %d lines"
                  % (label, seconds, "%5.2fx csvstack" % (seconds / peer) if peer else "",
                     mem, lines))


def soffice(profile, *arguments):
    return ["soffice", "--headless", "--norestore", "--nologo",
            "-env:UserInstallation=file://" + profile] + list(arguments)


def idle_memory(env):
    """The program's own peak with every code path warmed and almost nothing to join:
    a join of one spreadsheet of one cell."""
    empty = corpus(1, 1, 1, 1)[0]
    # A headless office ends with the program, so every join here stores its result.
    with tempfile.TemporaryDirectory(prefix="orrindale-bench-") as work:
        _, mem, _ = timed_once([ORRINDALE, "--sheet", "--output", os.path.join(work, "idle.ods"),
                                empty], env=env)
    return mem


def peers(profile, floor, floor_dir, inputs, work):
    """What other tools a user would reach for do with the same inputs, run as black
    boxes: csvkit's csvstack over the office's CSV export (the floor's files), that CSV
    imported to .ods by the office, and Gnumeric's ssconvert merging the inputs into
    one workbook. A pipeline's figure includes the export it needs (the floor's
    seconds). Tools that are not installed are left out, and all of them with
    BENCH_PEERS=0."""
    figures = []
    if os.environ.get("BENCH_PEERS", "1") == "0":
        return
    exported = sorted(glob.glob(os.path.join(floor_dir, "*.csv")))
    stacked = os.path.join(work, "stacked.csv")
    if shutil.which("csvstack"):
        stack, mem, _ = timed(["sh", "-c", 'csvstack "$@" > "$0"', stacked] + exported)
        figures.append(("office export + csvstack -> .csv", floor + stack, mem, 0))
        load, _, office = timed(soffice(profile, "--convert-to", "ods", "--outdir", work, stacked))
        figures.append(("office export + csvstack + import -> .ods", floor + stack + load, mem,
                        office))
    if shutil.which("ssconvert"):
        merged = os.path.join(work, "merged.ods")
        seconds, mem, _ = timed(["ssconvert", "--merge-to=" + merged] + inputs)
        figures.append(("ssconvert --merge-to .ods (one sheet per sheet)", seconds, mem, 0))
    for label, seconds, mem, office in figures:
        print("%-56s %7.2f s  %5.2fx floor  tool %4.0f MiB  offices %5.0f MiB"
              % (label, seconds, seconds / floor, mem, office))


def long_cell_workbook(path, length):
    """An .xlsx whose one sheet holds one text of `length` characters (and a number)."""
    import zipfile
    main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rels_ns = "http://schemas.openxmlformats.org/package/2006/relationships"
    kind = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    head = '<?xml version="1.0" encoding="UTF-8"?>'
    parts = {
        "[Content_Types].xml": head + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        '<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        '</Types>',
        "_rels/.rels": head + '<Relationships xmlns="%s"><Relationship Id="rId1" Type="%sofficeDocument" '
        'Target="xl/workbook.xml"/></Relationships>' % (rels_ns, kind),
        "xl/workbook.xml": head + '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Big" sheetId="1" '
        'r:id="rId1"/></sheets></workbook>' % (main_ns, kind[:-1]),
        "xl/_rels/workbook.xml.rels": head + '<Relationships xmlns="%s"><Relationship Id="rId1" '
        'Type="%sworksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" '
        'Type="%ssharedStrings" Target="sharedStrings.xml"/></Relationships>' % (rels_ns, kind, kind),
        "xl/worksheets/sheet1.xml": head + '<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1" t="s">'
        '<v>0</v></c><c r="B1"><v>5</v></c></row></sheetData></worksheet>' % main_ns,
        "xl/sharedStrings.xml": head + '<sst xmlns="%s" count="1" uniqueCount="1"><si><t>%s</t></si></sst>'
        % (main_ns, "x" * length),
    }
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
        for name, text in parts.items():
            package.writestr(name, text)


def long_cell_memory(env, idle):
    """Our peak joining one file whose one cell holds 100 MiB of text, in each mode,
    against the goal: four times the text, and what the program needs idle."""
    length = 100 * 2**20
    with tempfile.TemporaryDirectory(prefix="orrindale-bench-") as work:
        source = os.path.join(work, "long.xlsx")
        long_cell_workbook(source, length)
        print("\n== one cell of %d MiB of text; memory goal: <= %.1f MiB (4 x text + idle) =="
              % (length // 2**20, 4 * length / 2**20 + idle))
        for mode, suffix in (("--sheet", ".csv"), ("--sheet", ".ods"), ("--workbook", ".ods")):
            seconds, mem, _ = timed_once([ORRINDALE, mode, "--force", "--output",
                                          os.path.join(work, "joined" + suffix), source], env=env)
            print("%-56s %7.2f s  ours %6.1f MiB" % ("%s --output %s" % (mode, suffix), seconds, mem))


def large_typed_sheet(path, rows):
    """A .fods of one sheet of `rows` rows x 10 columns (numbers in a "0.00" format and
    texts), written as groups of alike rows so the file stays small: the office still
    holds every cell."""
    group = 1000
    with open(path, "w") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n<office:document '
                  'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                  'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
                  'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
                  'xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" '
                  'xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" '
                  'office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
                  '<office:automatic-styles><number:number-style style:name="N2">'
                  '<number:number number:decimal-places="2" number:min-integer-digits="1"/>'
                  '</number:number-style><style:style style:name="two" style:family="table-cell" '
                  'style:data-style-name="N2"/></office:automatic-styles>'
                  '<office:body><office:spreadsheet><table:table table:name="Large">\n')
        for start in range(0, rows, group):
            cells = "".join(
                '<table:table-cell office:value-type="float" office:value="%d.5" '
                'table:style-name="two"><text:p>%d.50</text:p></table:table-cell>' % (start, start)
                if column % 2 == 0 else
                '<table:table-cell office:value-type="string"><text:p>t%dc%d</text:p>'
                '</table:table-cell>' % (start, column) for column in range(10))
            out.write('<table:table-row table:number-rows-repeated="%d">%s</table:table-row>\n'
                      % (min(group, rows - start), cells))
        out.write("</table:table></office:spreadsheet></office:body></office:document>\n")


def large_sheet(env):
    """One large sheet joined plain to .csv and to .ods (both written by Orrindale), and
    keeping its types (read and written a block at a time): times and our peak."""
    rows = int(os.environ.get("BENCH_LARGE_ROWS", "1600000"))
    with tempfile.TemporaryDirectory(prefix="orrindale-bench-") as work:
        source = os.path.join(work, "large.fods")
        large_typed_sheet(source, rows)
        print("\n== one sheet of %d rows x 10 columns (%.0f M cells) ==" % (rows, rows * 10 / 1e6))
        csv_seconds = None
        for mode, suffix in (("--sheet", ".csv"), ("--sheet", ".ods"),
                             ("--sheet --keep-types", ".ods")):
            seconds, mem, offices = timed_once(
                [ORRINDALE] + mode.split() + ["--force", "--output",
                                              os.path.join(work, "joined" + suffix), source],
                env=env)
            if suffix == ".csv":
                csv_seconds = seconds
            print("%-56s %7.2f s  %5.2fx .csv  ours %4.0f MiB  offices %5.0f MiB"
                  % ("%s --output %s" % (mode, suffix), seconds, seconds / csv_seconds, mem,
                     offices))


def large_csv(path, mib):
    """A CSV file of about `mib` MiB: rows of numbers, texts, quoted texts with commas."""
    row = 0
    with open(path, "w") as out:
        out.write("id,name,amount,note\n")
        while out.tell() < mib * 2**20:
            lines = "".join('%d,Name %d,%d.%02d,"a note, with a comma"\n'
                            % (n, n, n * 7, n % 100) for n in range(row, row + 10000))
            out.write(lines)
            row += 10000


def large_csv_memory(env, idle):
    """Our peak joining one large CSV file: read a slice at a time, it costs no more
    memory than a small one does."""
    mib = int(os.environ.get("BENCH_BIG_CSV_MIB", "1024"))
    with tempfile.TemporaryDirectory(prefix="orrindale-bench-") as work:
        source = os.path.join(work, "large.csv")
        large_csv(source, mib)
        print("\n== one CSV file of %d MiB; memory goal: <= 128 MiB ==" % mib)
        # Past a sheet's 1,048,576 rows: a .csv result, which holds them all.
        for mode, suffix in (("--sheet", ".csv"), ("--sheet --header-once", ".csv")):
            seconds, mem, _ = timed_once(
                [ORRINDALE] + mode.split() + ["--force", "--output",
                                              os.path.join(work, "joined" + suffix), source],
                env=env)
            print("%-56s %7.2f s  ours %6.1f MiB" % ("%s --output %s" % (mode, suffix), seconds, mem))
            os.remove(os.path.join(work, "joined" + suffix))
        # Keep types writes through the office, whose sheet ends at 1,048,576 rows: a
        # file that fits it.
        typed = os.path.join(work, "typed.csv")
        large_csv(typed, 40)
        seconds, mem, _ = timed_once([ORRINDALE, "--sheet", "--keep-types", "--force", "--output",
                                      os.path.join(work, "typed.ods"), typed], env=env)
        print("%-56s %7.2f s  ours %6.1f MiB" % ("--sheet --keep-types --output .ods (40 MiB)",
                                                   seconds, mem))


def main():
    env = dict(os.environ, ORRINDALE_OFFICE="headless")
    idle = idle_memory(env)
    print("Orrindale idle (joining one file of one cell): %.0f MiB peak" % idle)
    for files, sheets, rows, cols in CONFIGS:
        inputs = corpus(files, sheets, rows, cols)
        print("\n== %d files x %d sheets x %d rows x %d columns ==" % (files, sheets, rows, cols))
        with tempfile.TemporaryDirectory(prefix="orrindale-bench-") as work:
            profile = os.path.join(work, "profile")
            floor_dir = os.path.join(work, "floor")
            os.makedirs(floor_dir)
            timed_once(soffice(profile, "--terminate_after_init"))  # the profile is made outside the timing
            floor, _, floor_office = timed(soffice(profile, "--convert-to", CSV_FILTER, "--outdir",
                                                   floor_dir, *inputs))
            csv_bytes = sum(os.path.getsize(p) for p in glob.glob(os.path.join(floor_dir, "*.csv")))
            print("%-56s %7.2f s  %17s  office %5.0f MiB"
                  % ("office floor (convert-to csv, every sheet)", floor, "", floor_office))
            print("joined CSV text: %.1f MiB; memory goal: < %.0f MiB (4 x text + idle)"
                  % (csv_bytes / 2**20, 4 * csv_bytes / 2**20 + idle))
            peers(profile, floor, floor_dir, inputs, work)
            results = {}
            # As a user runs it (readers as the machine's cores allow), and without readers.
            runs = [(mode, ".ods") for mode in MODES]
            # An .xlsx written by Orrindale itself, as its .ods and .csv are: every join but
            # the typed workbook, which the office copies.
            runs += [(mode, ".xlsx") for mode in MODES
                     if "--keep-types" not in mode or "--sheet" in mode]
            if "--sheet" in MODES:
                runs.insert(0, ("--sheet", ".csv"))
            for mode, suffix in runs:
                for readers in (None, "0"):
                    label = "%s --output %s, %s" % (
                        mode, suffix, "default" if readers is None else "no readers")
                    run_env = dict(env)
                    run_env.pop("ORRINDALE_READERS", None)
                    if readers is not None:
                        run_env["ORRINDALE_READERS"] = readers
                    results[label] = timed(
                        [ORRINDALE] + mode.split()
                        + ["--force", "--output", os.path.join(work, "joined" + suffix)]
                        + inputs, env=run_env)
            for label, (seconds, mem, offices) in results.items():
                print("%-56s %7.2f s  %5.2fx floor  ours %4.0f MiB  offices %5.0f MiB"
                      % (label, seconds, seconds / floor, mem, offices))
    if os.environ.get("BENCH_CSV", "1") != "0":
        csv_inputs(env)
    if os.environ.get("BENCH_MANY", "1") != "0":
        many_files(env)
    if os.environ.get("BENCH_LARGE", "1") != "0":
        large_sheet(env)
    if os.environ.get("BENCH_BIG_CSV", "1") != "0":
        large_csv_memory(env, idle)
    # Last, so the offices that held the long text weigh on no figure above.
    if os.environ.get("BENCH_LONG_CELL", "1") != "0":
        long_cell_memory(env, idle)


if __name__ == "__main__":
    main()
