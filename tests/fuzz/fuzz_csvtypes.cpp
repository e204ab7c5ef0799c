// The typed rules for text inputs over any fields: the first byte chooses the separator
// and where the rows are cut into two blocks, the rest is UTF-8 CSV. Every field comes
// back as nothing (empty), as its own text, or as a finite number; a plain decimal of a
// comma-separated file is a number, and shows in its format as it was written; and rows
// typed a block at a time, by the notation found from all of them, are typed as a whole.
#include "FuzzSupport.h"

#include "reading/CsvReader.h"
#include "reading/CsvTypes.h"

#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <utility>

namespace {
using CellCodes = QHash<std::pair<qsizetype, qsizetype>, QString>;

// The format of each cell that has one, as code@language, rows moved down by `below`.
void addCodes(CellCodes& codes, const Calc::TypedCells& cells, qsizetype below) {
    for (const Calc::NumberFormatRange& range : cells.formats) {
        FUZZ_CHECK(range.firstRow <= range.lastRow && range.firstColumn <= range.lastColumn &&
                       range.firstRow >= 0 && range.lastRow < cells.rows.size(),
                   QStringLiteral("range %1,%2 - %3,%4 of %5 rows")
                       .arg(range.firstRow)
                       .arg(range.firstColumn)
                       .arg(range.lastRow)
                       .arg(range.lastColumn)
                       .arg(cells.rows.size()));
        for (int row = range.firstRow; row <= range.lastRow; ++row)
            for (int column = range.firstColumn; column <= range.lastColumn; ++column) {
                const QVariant& value = cells.rows[row].value(column);
                FUZZ_CHECK(value.typeId() == QMetaType::Double,
                           QStringLiteral("a format %1 on a cell that is no number: %2")
                               .arg(range.code, value.toString()));
                FUZZ_CHECK(!codes.contains({row + below, column}),
                           QStringLiteral("two formats on one cell"));
                codes.insert({row + below, column}, range.code + u'@' + range.language);
            }
    }
}

// A plain decimal that the rules promise to read as the number it writes: a sign or
// none, no leading zero, 15 digits at most (so none of them is rounded away).
bool promisedNumber(const QString& field, QChar separator) {
    static const QRegularExpression plain(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.[0-9]+)?\\z"));
    if (separator != u',' || !plain.match(field).hasMatch())
        return false;
    const qsizetype digits =
        std::count_if(field.cbegin(), field.cend(), [](QChar c) { return c.isDigit(); });
    return digits <= 15;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SeparatedText input;
    if (!SeparatedTextOf(data, size, input))
        return 0;
    const QChar separator = input.separator;
    const QString& text = input.text;
    const CsvRows rows = SplitRowsAndCells(text, separator);
    const Calc::TypedCells cells = TypeTextRows(rows, separator);
    FUZZ_CHECK(cells.rows.size() == rows.size(), QString());
    CellCodes codes;
    addCodes(codes, cells, 0);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        FUZZ_CHECK(cells.rows[r].size() == rows[r].size(), QStringLiteral("row %1").arg(r));
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            const QString& field = rows[r][c];
            const QVariant& value = cells.rows[r][c];
            if (field.isEmpty()) {
                FUZZ_CHECK(!value.isValid(), QStringLiteral("an empty field typed"));
                continue;
            }
            if (value.typeId() == QMetaType::QString) {
                FUZZ_CHECK(
                    value.toString() == field,
                    QStringLiteral("'%1' became the text '%2'").arg(field, value.toString()));
                FUZZ_CHECK(!promisedNumber(field, separator),
                           QStringLiteral("'%1' is no number").arg(field));
                continue;
            }
            FUZZ_CHECK(value.typeId() == QMetaType::Double,
                       QStringLiteral("'%1' typed as %2")
                           .arg(field, QString::fromLatin1(value.typeName())));
            const double number = value.toDouble();
            FUZZ_CHECK(std::isfinite(number), QStringLiteral("'%1' is %2").arg(field).arg(number));
            if (!promisedNumber(field, separator))
                continue;
            // Shown in its format: as many decimals as it was written with.
            const QString code = codes.value({r, c});
            const qsizetype point = field.indexOf(u'.');
            const int decimals = point < 0 ? 0 : static_cast<int>(field.size() - point - 1);
            const QString expected =
                decimals == 0
                    ? QString()
                    : QStringLiteral("0.") + QString(decimals, u'0') + QStringLiteral("@en");
            FUZZ_CHECK(code == expected,
                       QStringLiteral("'%1' in the format '%2'").arg(field, code));
            // Minus zero is zero, and shows so.
            const QString written = number == 0 && field.startsWith(u'-') ? field.mid(1) : field;
            const QString shown = QString::number(number == 0 ? 0.0 : number, 'f', decimals);
            FUZZ_CHECK(shown == written, QStringLiteral("'%1' read as %2").arg(field, shown));
        }
    }

    // In two blocks, by the notation of all rows: as a large file is typed.
    NumberNotation notation(separator);
    for (const QStringList& row : rows)
        notation.take(row);
    const qsizetype cut = rows.isEmpty() ? 0 : (data[0] >> 2) % (rows.size() + 1);
    const Calc::TypedCells first = TypeTextRows(rows.mid(0, cut), notation.found());
    const Calc::TypedCells second = TypeTextRows(rows.mid(cut), notation.found());
    FUZZ_CHECK(first.rows + second.rows == cells.rows,
               QStringLiteral("typed otherwise in blocks cut at row %1").arg(cut));
    CellCodes blockCodes;
    addCodes(blockCodes, first, 0);
    addCodes(blockCodes, second, cut);
    FUZZ_CHECK(blockCodes == codes,
               QStringLiteral("formatted otherwise in blocks cut at row %1").arg(cut));
    return 0;
}
