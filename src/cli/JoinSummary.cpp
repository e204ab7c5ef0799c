// What the command line says when the join has ended: the summary line, and the
// report of every sheet written to its file.

#include "cli/JoinSummary.h"

#include "common/CommonRoutines.h"

#include <QSaveFile>
#include <QTextStream>

void PrintSummary(QTextStream& err, const JoinResult& result, JoinMode mode,
                  const QList<NotJoined>& unreadable, qsizetype listed, bool stored) {
    const QList<NotJoined> notJoined = unreadable + result.notJoined;
    const qsizetype joined = result.filesDone - result.notJoined.size();
    // Each file's failure was said as it came; a file holding none of the sheets asked
    // for fails no step, and is said here, on a line of its own.
    for (const NotJoined& file : result.notJoined)
        if (IsMissingSheets(file))
            err << "orrindale: " << file.path << ": not joined: " << file.reason << "\n";
    if (joined <= 0)
        return;
    qint64 rows = 0;
    for (const int sheetRows : result.extent.sheetRows)
        rows += sheetRows;
    // Each sheet the join left out, named once per file, before the count of them.
    qsizetype leftOut = 0;
    for (const SheetsLeftOut& file : result.sheetsLeftOut)
        leftOut += file.names.size();
    for (const QString& line : SheetsLeftOutLines(result.sheetsLeftOut, 1000))
        err << "orrindale: " << line << "\n";
    const qsizetype sheets = result.extent.sheetRows.size();
    err << "orrindale: joined " << joined << " of " << listed << " files, "
        << (mode == JoinMode::OneSheet
                ? (leftOut == 0 ? QStringLiteral("%1 rows").arg(rows)
                                : QStringLiteral("%1 rows from %2 of %3 sheets")
                                      .arg(rows)
                                      .arg(result.inputSheets - leftOut)
                                      .arg(result.inputSheets))
            : leftOut == 0 ? QStringLiteral("%1 sheets").arg(sheets)
                           : QStringLiteral("%1 of %2 sheets").arg(sheets).arg(result.inputSheets));
    if (!notJoined.isEmpty()) {
        QStringList names;
        for (const NotJoined& file : notJoined)
            names.append(QStringLiteral("%1 (%2)").arg(FileNameOf(file.path), file.reason));
        err << "; not joined: " << names.join(QStringLiteral(", "));
    }
    if (!stored)
        err << "; nothing was stored";
    if (!result.shortenedSheets.isEmpty()) {
        QStringList names;
        for (const ShortenedSheet& sheet : result.shortenedSheets)
            names.append(QStringLiteral("\"%1\" (%2)").arg(sheet.name, FileNameOf(sheet.path)));
        err << "; sheet names shortened to fit the format: " << names.join(QStringLiteral(", "));
    }
    err << "\n";
}

bool IsMissingSheets(const NotJoined& file) {
    return file.noSheetAsked;
}

JoinResult NoneJoined(const QStringList& paths, const QString& why) {
    JoinResult result;
    for (const QString& path : paths) {
        SheetFate fate;
        fate.path = path;
        fate.reason = why;
        result.sheetFates.append(fate);
    }
    return result;
}

QString ReportEnding(bool stopped, bool notStored) {
    return stopped     ? QStringLiteral("stopped")
           : notStored ? QStringLiteral("not stored")
                       : QStringLiteral("complete");
}

QList<SheetFate> ReportedSheets(const JoinResult& result, const QList<NotJoined>& unreadable,
                                const QString& ending) {
    QList<SheetFate> fates = result.sheetFates;
    if (ending != QLatin1String("complete"))
        NothingKept(fates, ending == QLatin1String("stopped")
                               ? QStringLiteral("the join was stopped: nothing was stored")
                               : QStringLiteral("nothing was stored"));
    for (const NotJoined& file : unreadable) {
        SheetFate fate;
        fate.path = file.path;
        fate.reason = file.reason;
        fates.append(fate);
    }
    return fates;
}

bool WriteSheetReport(const QString& path, const JoinResult& result,
                      const QList<NotJoined>& unreadable, const QString& ending, QTextStream& err) {
    const QList<SheetFate> fates = ReportedSheets(result, unreadable, ending);
    // Whole or not at all: a report that is short of its lines would be read as if it
    // were whole. QSaveFile's commit() takes a flush of its buffer that failed (a full
    // disk) for a success and puts an empty file in place: the bytes are flushed and
    // checked first, and the report before, if any, stays.
    const QByteArray report = SheetReportFor(path, fates, ending);
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly) || file.write(report) != report.size() || !file.flush()) {
        reason = file.errorString();
        file.cancelWriting();
    } else if (!file.commit()) {
        reason = file.errorString();
    } else {
        return true;
    }
    err << "orrindale: the report could not be written to " << path << ": " << reason << "\n";
    return false;
}
