#!/usr/bin/env python3
"""Times the sheets a join takes of each file against the office's own export of every
sheet, on 100 workbooks of 3 sheets (BENCH_SHEETS_ROWS rows of 10 columns each, default
500): every sheet into a workbook (a result sheet per input sheet), the workbook's own
last sheet, and one named sheet into one sheet. Each figure is the median of
BENCH_REPEATS runs (default 3); ratios are x the office's export in the same run.

usage: bench/sheet-choice-bench.py [BUILD_DIR]       (default: build)
"""
import os
import runpy
import tempfile
import types

HERE = os.path.dirname(os.path.abspath(__file__))
# run-bench.py's corpus, timing and office helpers, shared rather than written again.
bench = types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, "run-bench.py")))


def main():
    env = dict(os.environ, ORRINDALE_OFFICE="headless")
    rows = int(os.environ.get("BENCH_SHEETS_ROWS", "500"))
    inputs = bench.corpus(100, 3, rows, 10)
    print("== 100 files x 3 sheets x %d rows x 10 columns ==" % rows)
    with tempfile.TemporaryDirectory(prefix="orrindale-bench-") as work:
        profile = os.path.join(work, "profile")
        floor_dir = os.path.join(work, "floor")
        os.makedirs(floor_dir)
        bench.timed_once(bench.soffice(profile, "--terminate_after_init"))
        floor, _, floor_office = bench.timed(bench.soffice(
            profile, "--convert-to", bench.CSV_FILTER, "--outdir", floor_dir, *inputs))
        print("%-60s %7.2f s  office %5.0f MiB"
              % ("office floor (convert-to csv, every sheet)", floor, floor_office))
        runs = [
            (["--workbook", "--input-sheets", "every"], ".ods"),
            (["--workbook", "--input-sheets", "every"], ".xlsx"),
            (["--workbook", "--input-sheets", "every", "--keep-types"], ".ods"),
            (["--workbook"], ".ods"),
            (["--sheet", "--input-sheets", "every"], ".csv"),
            (["--sheet", "--input-sheets", "Sheet 2"], ".csv"),
        ]
        for options, suffix in runs:
            seconds, mem, offices = bench.timed(
                [bench.ORRINDALE] + options
                + ["--force", "--output", os.path.join(work, "joined" + suffix)] + inputs,
                env=env)
            label = " ".join('"%s"' % o if " " in o else o for o in options)
            print("%-60s %7.2f s  %5.2fx floor  ours %4.0f MiB  offices %5.0f MiB"
                  % ("%s --output %s" % (label, suffix), seconds, seconds / floor, mem, offices))


if __name__ == "__main__":
    main()
