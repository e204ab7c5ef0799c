/*
 * Maps an output file's extension to a record of the office filter that stores it and what one
 * sheet of it can hold, decides whether a join needs the office, and turns a join's extent into
 * the sentence saying what a limited format would cut. FormatShortfall reads the record's limits
 * in a fixed order (rows, then columns, then cell length) and reports only the first one exceeded.
 */
#include "join/OutputFormat.h"

#include "reading/CsvFilter.h"
#include "reading/TextInput.h"

#include <QFileInfo>
#include <algorithm>

// The office is needed unless the join writes the result itself and every input passes
// IsTextInput; an empty input list counts as all text, since all_of is true on an empty range.
bool JoinNeedsOffice(const QStringList& inputs, bool resultWrittenByJoin) {
    return !resultWrittenByJoin || !std::all_of(inputs.cbegin(), inputs.cend(), IsTextInput);
}

std::optional<OutputFormat> OutputFormatFor(const QString& file) {
    // The suffix is lowercased, so "Result.XLSX" matches "xlsx"; a name without an extension gives
    // an empty suffix and falls through to nullopt.
    const QString suffix = QFileInfo(file).suffix().toLower();
    // The designated initializers leave every limit of .ods at 0, so FormatShortfall never reports
    // a cut for it.
    if (suffix == QStringLiteral("ods"))
        return OutputFormat{
            .suffix = suffix, .filter = QStringLiteral("calc8"), .writtenByJoin = true};
    if (suffix == QStringLiteral("xlsx"))
        return OutputFormat{.suffix = suffix,
                            .filter = QStringLiteral("Calc Office Open XML"),
                            .maxRows = 1048576,
                            .maxColumns = 16384,
                            .maxCellLength = 32767,
                            .sheetNameLimit = 31,
                            .writtenByJoin = true};
    // writtenByJoin stays false here, so an .xls result is always stored by the office.
    if (suffix == QStringLiteral("xls"))
        return OutputFormat{.suffix = suffix,
                            .filter = QStringLiteral("MS Excel 97"),
                            .maxRows = 65536,
                            .maxColumns = 256,
                            .maxCellLength = 32767,
                            .sheetNameLimit = 31};
    if (suffix == QStringLiteral("csv"))
        return OutputFormat{.suffix = suffix,
                            .filter = QString::fromUtf8(CsvFilterName),
                            .options = QString::fromUtf8(CsvFilterOptions),
                            .writtenByJoin = true};
    return std::nullopt;
}

QString FormatShortfall(const OutputFormat& format, const JoinExtent& extent) {
    const QString advice = QStringLiteral(" Nothing was stored; a .ods file holds it all.");
    const QString kind = QStringLiteral("A .%1 file").arg(format.suffix);
    if (format.maxRows > 0) {
        qint64 lost = 0;
        // Excess rows are summed over all sheets: .xlsx sheets of 1,100,000 and 1,000,000 rows
        // lose 51,424.
        for (const int rows : extent.sheetRows)
            lost += std::max(0, rows - format.maxRows);
        if (lost > 0)
            return QStringLiteral("%1 holds at most %2 rows in a sheet: %3 rows of the result "
                                  "would be lost.")
                       .arg(kind)
                       .arg(format.maxRows)
                       .arg(lost) +
                   advice;
    }
    if (format.maxColumns > 0) {
        // Only the widest sheet counts; an empty list gives 0, which never exceeds a limit.
        const int widest =
            extent.sheetColumns.isEmpty()
                ? 0
                : *std::max_element(extent.sheetColumns.cbegin(), extent.sheetColumns.cend());
        if (widest > format.maxColumns)
            return QStringLiteral("%1 holds at most %2 columns in a sheet: the result has %3, "
                                  "and the cells of %4 columns would be lost.")
                       .arg(kind)
                       .arg(format.maxColumns)
                       .arg(widest)
                       .arg(widest - format.maxColumns) +
                   advice;
    }
    if (format.maxCellLength > 0) {
        qint64 cells = 0, characters = 0;
        // For example, .xls cells of 40,000 and 32,767 characters give one cell over the limit and
        // 7,233 characters lost.
        for (const qsizetype length : extent.longCells) {
            if (length > format.maxCellLength) {
                ++cells;
                characters += length - format.maxCellLength;
            }
        }
        if (cells > 0)
            return QStringLiteral("%1 holds at most %2 characters in a cell: %3 cells of the "
                                  "result are longer, and %4 characters would be lost.")
                       .arg(kind)
                       .arg(format.maxCellLength)
                       .arg(cells)
                       .arg(characters) +
                   advice;
    }
    return {};
}
