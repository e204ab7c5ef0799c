#pragma once

#include <QString>

// Spreadsheets of typed cells for the joins that keep types: numbers with grouping and
// decimals, dates, times, percentages, currencies, booleans, formulas (one referring to
// another sheet), texts that look like numbers or dates, and empty cells. They are
// flat OpenDocument files, written as text, so each cell's type and format is exactly
// what the test says.
namespace TypedCorpus {
// Two sheets, "Sales" and "Notes", each with a first column 5 cm wide; Notes' formula
// refers to Sales, and Notes ends with a bold cell merged over two columns in a row of
// its own height.
void writeSales(const QString& path);
// One sheet "Sales" whose header holds Sales' texts in another order, one of them
// with spaces around it, and an extra column "Extra".
void writeReordered(const QString& path);
// One sheet "Shown" whose header row shows otherwise than it holds: a text in a format
// that adds " kg" ("Mass kg"), a date, a grouped number, a plain text and a formula's
// boolean; one row of texts "1" to "5" below it.
void writeShownHeader(const QString& path);
// One sheet "Mac" of a workbook whose dates count from 1904-01-01: a date, a time, a
// plain number, and a formula whose result shows as a boolean.
void writeMac1904(const QString& path);
// The same as another program writes it (.xlsx): a date, the booleans TRUE and FALSE,
// and a plain number.
void writeExcel1904(const QString& path);
// One sheet "Long" of a header row and `rows` rows of a number in the grouped format, a
// date and a text, every row alike but the last ("99.25", 2030-12-31, "last"); its
// workbook counts dates from 1904 when mac1904.
void writeLong(const QString& path, int rows, bool mac1904);
} // namespace TypedCorpus
