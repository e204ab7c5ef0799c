#!/usr/bin/env python3
"""Makes the sample spreadsheets of resources/program/Samples with LibreOffice.

Run it after changing a sample; the .ods files are checked in.
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fods import Date, convert, write_fods  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.join(HERE, "..", "resources", "program", "Samples")
MONTHS = ["January", "February", "March", "April", "May", "June"]
HEADER = ["Month", "Product", "Units", "Unit price", "Revenue", "Booked on"]


def sales(branch, seed, note_rows=()):
    rows = [HEADER]
    products = [("Desk lamp", 24.5), ("Office chair", 149.0), ("Filing cabinet", 89.9)]
    for m, month in enumerate(MONTHS):
        for p, (product, price) in enumerate(products):
            units = (seed * 7 + m * 5 + p * 11) % 40 + 3
            rows.append([month, product, units, price, round(units * price, 2),
                         Date("2024-%02d-%02d" % (m + 1, 25 + p))])
    rows.extend(note_rows)
    return [(branch, rows)]


def main():
    files = {
        "Sales 2024 North": sales("North", 1),
        "Sales 2024 South": sales("South", 2),
        "Sales 2024 East": sales("East", 3, [
            ["Note", 'Big order for "Smith, John & Sons", paid in two parts', None, None, None, None],
        ]),
        "Inventory by warehouse": [
            ("Warehouse A", [["Item", "Code", "In stock", "Reorder at"],
                             ["Desk lamp", "00117", 42, 10],
                             ["Office chair", "00203", 7, 5],
                             ["Paper, A4 (box of 5)", "00311", 120, 40]]),
            ("Warehouse B", [["Item", "Code", "In stock", "Reorder at"],
                             ["Desk lamp", "00117", 3, 10],
                             ["Filing cabinet", "00150", 12, 4]]),
        ],
        "Customer survey": [
            ("Notes", []),  # an empty sheet: left out of a one-sheet join
            ("Answers", [["City", "Answer", "Score"],
                         ["Łódź", "Szybka dostawa, dziękuję!", 5],
                         ["東京", "とても良い", 4],
                         ["Αθήνα", "Καλή εξυπηρέτηση", 4],
                         ["Zürich", "Preis in € wäre schön\nzweite Zeile", 3]]),
        ],
    }
    os.makedirs(SAMPLES, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="orrindale-samples-") as work:
        sources = []
        for name, sheets in files.items():
            path = os.path.join(work, name + ".fods")
            write_fods(path, sheets)
            sources.append(path)
        convert(sources, SAMPLES)
    print("samples written to", os.path.normpath(SAMPLES))


if __name__ == "__main__":
    main()
