// The CSV reader of the office's exports (and of text inputs' rows) over any text: the
// first byte chooses the separator, the rest is UTF-8. The rows it cuts, written back as
// CSV (fields quoted where they must be, or every one as the office quotes texts), read
// back as the same rows: in memory, and from a file through ReadCsvExport in slices of
// a few bytes, which leaves out the empty fields at each row's end.
#include "FuzzSupport.h"

#include "reading/CsvReader.h"
#include "reading/TextFiles.h"

#include <algorithm>

namespace {
// A field as CSV writes it: in quotes when it holds the separator, a quote or a line
// break (or always), inner quotes doubled.
QString csvField(const QString& field, QChar separator, bool quoteAll) {
    const bool quoted = quoteAll || field.contains(separator) || field.contains(u'"') ||
                        field.contains(u'\n') || field.contains(u'\r');
    if (!quoted)
        return field;
    QString text = field;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

QString csvText(const CsvRows& rows, QChar separator, bool quoteAll) {
    QString text;
    for (const QStringList& row : rows) {
        QStringList fields;
        for (const QString& cell : row)
            fields.append(csvField(cell, separator, quoteAll));
        text += fields.join(separator) + u'\n';
    }
    return text;
}

// Rows as an export reads back: a row's empty fields at its end left out. A row of one
// empty field and a row of none are the same line.
CsvRows trimmed(CsvRows rows) {
    for (QStringList& row : rows)
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
    return rows;
}
// The rows of a text written by csvText: its last line end gives no row.
CsvRows writtenRows(const QString& text, QChar separator) {
    CsvRows rows = SplitRowsAndCells(text, separator);
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SeparatedText input;
    if (!SeparatedTextOf(data, size, input))
        return 0;
    const QChar separator = input.separator;
    const bool quoteAll = input.flag;
    const QString& text = input.text;
    const CsvRows rows = SplitRowsAndCells(text, separator);

    // The same cut a row at a time, as a text input is read.
    CsvRows cursorRows;
    for (CsvRowCursor cursor(text, separator); !cursor.atEnd();)
        cursorRows.append(cursor.nextRow());
    FUZZ_CHECK(
        cursorRows == rows,
        QStringLiteral("row by row\n%1whole\n%2").arg(ShownRows(cursorRows), ShownRows(rows)));

    // Written back: an empty text is no row, a text ending in a line end an empty row
    // after it, which the writing's line end gives back.
    CsvRows written = rows;
    if (!written.isEmpty() && written.last().isEmpty())
        written.removeLast();
    const QString again = csvText(written, separator, quoteAll);
    const CsvRows reread = writtenRows(again, separator);
    FUZZ_CHECK(trimmed(reread) == trimmed(written),
               QStringLiteral("written as\n%1\nread back\n%2against\n%3")
                   .arg(again, ShownRows(reread), ShownRows(written)));

    // From a file, as an export is read: marked UTF-8 (as the reader then takes no other
    // encoding), in slices of one to seven bytes. Only comma-separated: exports are.
    if (separator != u',')
        return 0;
    const QString path =
        WriteFuzzFile(QStringLiteral("export.csv"), "\xEF\xBB\xBF" + again.toUtf8());
    TextFileReader::setSliceBytes(1 + static_cast<qint64>(size % 7));
    const QString exported = ReadCsvExport(path);
    TextFileReader::setSliceBytes(TextFileReader::DefaultSlice);
    const CsvRows fromFile = writtenRows(exported, separator);
    FUZZ_CHECK(trimmed(fromFile) == trimmed(written),
               QStringLiteral("the export\n%1\nread back\n%2against\n%3")
                   .arg(exported, ShownRows(fromFile), ShownRows(written)));
    return 0;
}
