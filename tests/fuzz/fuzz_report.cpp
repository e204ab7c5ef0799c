// The join's report (--report) over sheets of any file and sheet names, reasons and
// counts, written to a .json and a .csv file as the command line writes it. The JSON
// parses, and says each sheet as it was; the CSV, read by the join's own CSV reader,
// is its header and one record per sheet, each field as it was.
#include "FuzzSupport.h"

#include "cli/JoinSummary.h"
#include "join/JoinAccount.h"
#include "join/SheetReport.h"
#include "reading/CsvReader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <fuzzer/FuzzedDataProvider.h>

namespace {
// Text of any characters, controls and markup included, as UTF-8 makes them.
QString anyText(FuzzedDataProvider& input) {
    // Up to 40 bytes are read as UTF-8, so the bytes may hold controls, quotes, commas, line ends
    // and JSON or CSV markup, the cases the report's writers must escape.
    return QString::fromStdString(input.ConsumeRandomLengthString(40));
}

// The same writer call makes both reports; only the path given to it differs between the JSON and
// the CSV.
QByteArray written(const QString& path, const JoinResult& result,
                   const QList<NotJoined>& unreadable, const QString& ending) {
    QString said;
    QTextStream err(&said);
    // When the writer reports failure, whatever it printed to err becomes the failure's detail.
    FUZZ_CHECK(WriteSheetReport(path, result, unreadable, ending, err), said);
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly), file.errorString());
    return file.readAll();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider input(data, size);
    JoinResult result;
    // Zero sheets is allowed, so an empty report is checked too.
    const int sheets = input.ConsumeIntegralInRange(0, 6);
    for (int sheet = 0; sheet < sheets; ++sheet) {
        SheetFate fate;
        fate.path = anyText(input);
        fate.sheet = anyText(input);
        fate.fate = static_cast<SheetFate::Fate>(input.ConsumeIntegralInRange(0, 2));
        // Row counts go up to 2^40, past 32 bits, so both files must keep 64-bit values: the JSON
        // check reads them with toInteger and the CSV check compares the decimal text.
        fate.rows = input.ConsumeIntegralInRange<qint64>(0, qint64(1) << 40);
        fate.resultSheet = anyText(input);
        fate.firstRow = input.ConsumeIntegralInRange<qint64>(0, 1 << 20);
        // lastRow is firstRow plus a non-negative step, so it is never below firstRow; firstRow
        // itself may be 0.
        fate.lastRow = fate.firstRow + input.ConsumeIntegralInRange<qint64>(0, 1 << 20);
        fate.reason = anyText(input);
        result.sheetFates.append(fate);
    }
    QList<NotJoined> unreadable;
    // At most one unreadable file is added, with its two fields from the input.
    if (input.ConsumeBool())
        unreadable.append(NotJoined{anyText(input), anyText(input), false});
    // A join that ended otherwise keeps no sheet: each says why.
    static const QString Endings[] = {QStringLiteral("complete"), QStringLiteral("stopped"),
                                      QStringLiteral("not stored")};
    const QString ending = Endings[input.ConsumeIntegralInRange(0, 2)];
    // The fates reported are the sheets plus the unreadable files, which the next check counts.
    const QList<SheetFate> fates = ReportedSheets(result, unreadable, ending);
    FUZZ_CHECK(fates.size() == result.sheetFates.size() + unreadable.size(), QString());

    QJsonParseError error{};
    const QByteArray json =
        written(FuzzFolder() + QStringLiteral("/report.json"), result, unreadable, ending);
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // The raw JSON is printed with the parse error, so the failing text can be seen.
    FUZZ_CHECK(error.error == QJsonParseError::NoError && document.isObject(),
               error.errorString() + QStringLiteral("\n") + QString::fromUtf8(json));
    FUZZ_CHECK(document[QStringLiteral("result")].toString() == ending, QString());
    const QJsonArray said = document[QStringLiteral("sheets")].toArray();
    FUZZ_CHECK(said.size() == fates.size(),
               QStringLiteral("%1 sheets of %2").arg(said.size()).arg(fates.size()));
    // Sheets are compared by position, so the JSON must keep the order ReportedSheets gives.
    for (qsizetype at = 0; at < fates.size(); ++at) {
        const SheetFate& fate = fates[at];
        const QJsonObject line = said[at].toObject();
        FUZZ_CHECK(line[QStringLiteral("file")].toString() == fate.path &&
                       line[QStringLiteral("sheet")].toString() == fate.sheet &&
                       line[QStringLiteral("status")].toString() == FateName(fate.fate) &&
                       line[QStringLiteral("rows")].toInteger() == fate.rows &&
                       line[QStringLiteral("result_sheet")].toString() == fate.resultSheet &&
                       line[QStringLiteral("reason")].toString() == fate.reason,
                   QString::fromUtf8(QJsonDocument(line).toJson()));
        // first_row must appear exactly when firstRow is above 0: a firstRow of 0 means no such
        // key.
        FUZZ_CHECK(line.contains(QStringLiteral("first_row")) == (fate.firstRow > 0),
                   QString::fromUtf8(QJsonDocument(line).toJson()));
    }

    const QByteArray csv =
        written(FuzzFolder() + QStringLiteral("/report.csv"), result, unreadable, ending);
    // The whole CSV is split by the join's own reader, so quoting that it cannot undo shows up as
    // changed fields.
    CsvRows records = SplitRowsAndCells(QString::fromUtf8(csv));
    // The file must end in a line end, which the reader gives back as one empty last row.
    FUZZ_CHECK(!records.isEmpty() && records.last().isEmpty(), QString::fromUtf8(csv));
    records.removeLast(); // after the last record's line end
    // The header plus one record per fate; the detail prints the count without the header.
    FUZZ_CHECK(records.size() == fates.size() + 1, QStringLiteral("%1 records of %2 sheets\n%3")
                                                       .arg(records.size() - 1)
                                                       .arg(fates.size())
                                                       .arg(ShownRows(records)));
    // The header has seven columns; joining with commas compares all of them in one step.
    FUZZ_CHECK(records[0].join(u',') ==
                   QStringLiteral("file,sheet,status,rows,result_sheet,result_rows,reason"),
               records[0].join(u','));
    for (qsizetype at = 0; at < fates.size(); ++at) {
        const SheetFate& fate = fates[at];
        const QStringList& record = records[at + 1];
        // Every record must have seven fields; result_rows (field 5) is not compared against the
        // fate.
        FUZZ_CHECK(record.size() == 7 && record[0] == fate.path && record[1] == fate.sheet &&
                       record[2] == FateName(fate.fate) &&
                       record[3] == QString::number(fate.rows) && record[4] == fate.resultSheet &&
                       record[6] == fate.reason,
                   ShownRows({record}) + QStringLiteral("against ") + fate.path + u'|' +
                       fate.sheet + u'|' + fate.reason);
    }
    return 0;
}
