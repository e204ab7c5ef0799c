/*
 * Turns the list of sheet fates into the join's report. The report can be CSV, JSON or the table
 * of an end message. resultRows gives all three the same "first-last" text, and SheetReportFor
 * picks the format by the file name that SheetReportDetails is later asked to save.
 */
#include "join/SheetReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

QString FateName(SheetFate::Fate fate) {
    switch (fate) {
    case SheetFate::Fate::Joined:
        return QStringLiteral("joined");
    case SheetFate::Fate::NotAskedFor:
        return QStringLiteral("not asked for");
    case SheetFate::Fate::NotJoined:
        break;
    }
    // Reached for NotJoined, and for any value the switch does not name.
    return QStringLiteral("not joined");
}

// Only joined sheets change: they lose their rows and their place in the result, and take the
// reason. Sheets that were already not joined keep their own reason.
void NothingKept(QList<SheetFate>& fates, const QString& why) {
    for (SheetFate& fate : fates) {
        if (fate.fate != SheetFate::Fate::Joined)
            continue;
        fate.fate = SheetFate::Fate::NotJoined;
        fate.rows = 0;
        fate.resultSheet.clear();
        fate.firstRow = fate.lastRow = 0;
        fate.reason = why;
    }
}

namespace {
// A single row gives "7" and a range gives "2-41". No rows (firstRow 0) gives an empty field.
QString resultRows(const SheetFate& fate) {
    if (fate.firstRow <= 0)
        return {};
    return fate.firstRow == fate.lastRow
               ? QString::number(fate.firstRow)
               : QStringLiteral("%1-%2").arg(fate.firstRow).arg(fate.lastRow);
}

// A field as RFC 4180 writes it: quoted when it holds a separator, a quote or a line
// break. A field that a spreadsheet would take for a formula is quoted too, so a
// file named "=cmd" is read as a name.
QString csvField(const QString& field) {
    static const QString special = QStringLiteral(",\"\r\n");
    // A leading "=", "+", "-" or "@" forces quotes even without special characters, so "=cmd"
    // becomes "\"=cmd\"".
    const bool formulaLike = !field.isEmpty() && QStringLiteral("=+-@").contains(field[0]);
    if (!formulaLike &&
        std::none_of(field.cbegin(), field.cend(), [](QChar c) { return special.contains(c); }))
        return field;
    QString quoted = field;
    // Inner quotes are doubled, so a"b is written as "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}
} // namespace

QByteArray SheetReportCsv(const QList<SheetFate>& fates) {
    QString text = QStringLiteral("file,sheet,status,rows,result_sheet,result_rows,reason\r\n");
    for (const SheetFate& fate : fates) {
        // Status, rows and result rows are left unquoted: they hold only fixed words, digits and a
        // hyphen.
        const QStringList fields{csvField(fate.path),        csvField(fate.sheet),
                                 FateName(fate.fate),        QString::number(fate.rows),
                                 csvField(fate.resultSheet), resultRows(fate),
                                 csvField(fate.reason)};
        // Each line ends in CR LF, the header included. The text is returned as UTF-8 with no byte
        // order mark.
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QByteArray SheetReportJson(const QList<SheetFate>& fates, const QString& ending) {
    QJsonArray sheets;
    for (const SheetFate& fate : fates) {
        QJsonObject line{{QStringLiteral("file"), fate.path},
                         {QStringLiteral("sheet"), fate.sheet},
                         {QStringLiteral("status"), FateName(fate.fate)},
                         {QStringLiteral("rows"), fate.rows},
                         {QStringLiteral("result_sheet"), fate.resultSheet},
                         {QStringLiteral("result_rows"), resultRows(fate)},
                         {QStringLiteral("reason"), fate.reason}};
        // The numeric row fields appear only for sheets that have rows in the result, while
        // result_rows is always present, possibly "".
        if (fate.firstRow > 0) {
            line.insert(QStringLiteral("first_row"), fate.firstRow);
            line.insert(QStringLiteral("last_row"), fate.lastRow);
        }
        sheets.append(line);
    }
    const QJsonObject report{{QStringLiteral("result"), ending},
                             {QStringLiteral("sheets"), sheets}};
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

QByteArray SheetReportFor(const QString& path, const QList<SheetFate>& fates,
                          const QString& ending) {
    // The choice is made only by the extension, in any case. Every other name gets CSV.
    return path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)
               ? SheetReportJson(fates, ending)
               : SheetReportCsv(fates);
}

WorkDetails SheetReportDetails(const QList<SheetFate>& fates, const QString& ending) {
    WorkDetails details;
    details.columns = QStringList{QStringLiteral("File"),          QStringLiteral("Sheet"),
                                  QStringLiteral("Status"),        QStringLiteral("Rows"),
                                  QStringLiteral("In the result"), QStringLiteral("Reason")};
    for (const SheetFate& fate : fates) {
        // A workbook's sheet by its name, with its rows there; one sheet's rows.
        QString where = fate.resultSheet;
        const QString rows = resultRows(fate);
        if (!rows.isEmpty())
            where = where.isEmpty() ? rows : QStringLiteral("%1: %2").arg(where, rows);
        details.rows.append(QStringList{
            fate.path, fate.sheet, FateName(fate.fate),
            fate.fate == SheetFate::Fate::Joined ? QString::number(fate.rows) : QString(), where,
            fate.reason});
    }
    // The fates and ending are captured by value, so the report can be saved later whatever
    // happens to the caller's list.
    details.report = [fates, ending](const QString& fileName) {
        return SheetReportFor(fileName, fates, ending);
    };
    details.reportFilters =
        QStringList{QStringLiteral("CSV files (*.csv)"), QStringLiteral("JSON files (*.json)")};
    return details;
}
