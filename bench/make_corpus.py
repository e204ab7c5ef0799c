#!/usr/bin/env python3
"""Generates a benchmark corpus: FILES spreadsheets of SHEETS sheets of ROWS x COLS
mixed cells (text with commas, quotes and non-Latin letters, numbers, dates, empty
cells), written by LibreOffice as .ods.

usage: make_corpus.py FILES SHEETS ROWS COLS OUTDIR
"""
import os
import random
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts"))
from fods import Date, convert, write_fods  # noqa: E402

WORDS = ["alpha", "Smith, John", 'the "big" one', "Łódź", "東京", "Αθήνα", "€ 12,50", "naïve café",
         "line one\nline two", "plain"]


def cell(rng, row, col):
    kind = (row * 7 + col * 3) % 6
    if kind == 0:
        return rng.choice(WORDS)
    if kind == 1:
        return rng.randint(-100000, 100000)
    if kind == 2:
        return round(rng.uniform(-1000, 1000), 3)
    if kind == 3:
        return Date("20%02d-%02d-%02d" % (rng.randint(0, 30), rng.randint(1, 12), rng.randint(1, 28)))
    if kind == 4:
        return None
    return "%05d" % rng.randint(0, 99999)


def main():
    files, sheets, rows, cols = (int(v) for v in sys.argv[1:5])
    outdir = sys.argv[5]
    os.makedirs(outdir, exist_ok=True)
    rng = random.Random(files * 1000003 + rows)
    with tempfile.TemporaryDirectory(prefix="orrindale-corpus-") as work:
        sources = []
        for f in range(files):
            book = []
            for s in range(sheets):
                data = [["col%d" % c for c in range(cols)]] if rows else []
                data += [[cell(rng, r, c) for c in range(cols)] for r in range(rows - 1)]
                book.append(("Sheet %d" % (s + 1), data))
            path = os.path.join(work, "file%03d.fods" % f)
            write_fods(path, book)
            sources.append(path)
        convert(sources, outdir)
    print("corpus:", files, "files x", sheets, "sheets x", rows, "rows x", cols, "columns in", outdir)


if __name__ == "__main__":
    main()
