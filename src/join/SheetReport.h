#pragma once

#include "common/WorkDetails.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What became of one sheet of an input file: the line of the join's report that a
// script reads.
struct SheetFate {
    enum class Fate { Joined, NotJoined, NotAskedFor };
    QString path;
    QString sheet; // "" for a file whose sheets were never read
    Fate fate = Fate::NotJoined;
    qint64 rows = 0;     // the rows it gave the result
    QString resultSheet; // a workbook's: the result's sheet it went to
    qint64 firstRow = 0; // where its rows are in the result (its sheet), 1-based; 0: none
    qint64 lastRow = 0;
    QString reason; // why it is not in the result, in the summary's words; "" when it is
};

// "joined", "not joined", "not asked for".
QString FateName(SheetFate::Fate fate);

// The result was not kept (the join stopped, or its file could not be stored): no sheet
// is in it, and each says why.
void NothingKept(QList<SheetFate>& fates, const QString& why);

// The report as CSV, a header and then a line per sheet: file, sheet, status, rows,
// result_sheet, result_rows ("2-41"), reason.
QByteArray SheetReportCsv(const QList<SheetFate>& fates);
// The same as JSON: {"result": ending, "sheets": [{"file": …, …}, …]}, each sheet with
// its first_row and last_row as numbers too; ending: how the join ended ("complete",
// "stopped", …).
QByteArray SheetReportJson(const QList<SheetFate>& fates, const QString& ending);
// CSV, or JSON for a path ending in ".json".
QByteArray SheetReportFor(const QString& path, const QList<SheetFate>& fates,
                          const QString& ending);

// The report for the end message of a window's join: a line per sheet (file, sheet,
// status, rows, where they went in the result, reason), saved as SheetReportFor writes.
WorkDetails SheetReportDetails(const QList<SheetFate>& fates, const QString& ending);
