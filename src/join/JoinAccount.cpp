/*
 * Turns a join's outcome into the text the user reads. FailureRecorder sits between the join's
 * steps and the user's prompts: it keeps one plain reason per failing input and passes on every
 * failure except those caused by the office going away. NotJoinedLines and SheetsLeftOutLines
 * format capped lists through one shared helper. EndMessage builds the closing message from
 * WhatWasMade's summary and both lists, with each list capped at ten lines.
 */
#include "join/JoinAccount.h"

#include "common/CommonRoutines.h"
#include "common/ErrorReport.h"
#include "reading/InputSheets.h"

#include <QLocale>

void FailureRecorder::reportStepFailure(const StepFailure& failure) {
    // Only the first failure of a subject is kept, and failures with an empty subject are not
    // recorded, so later failures of the same file cannot replace the reason shown at the end.
    if (!failure.subject.isEmpty() && !m_first.contains(failure.subject)) {
        QString reason =
            failure.officeAway ? QString::fromUtf16(OfficeEndedReason) : failure.plainReason;
        if (reason.isEmpty()) {
            // A description is a sentence; in a list it reads as a reason.
            reason = failure.description.trimmed();
            // Example: "Could not open the file." becomes "Could not open the file".
            if (reason.endsWith(QLatin1Char('.')))
                reason.chop(1);
        }
        m_first.insert(failure.subject, reason);
    }
    // An office-away failure is still recorded above but is not passed on, so no prompt is shown
    // for it.
    if (!failure.officeAway)
        ForwardingPrompts::reportStepFailure(failure);
}

namespace {
// A line for each of the files, `most` of them at most and then "… and K more".
template <typename File, typename Line>
QStringList LinesUpTo(const QList<File>& files, int most, const Line& lineOf) {
    QStringList lines;
    for (const File& file : files) {
        // With 12 files and most 10, ten lines are followed by "… and 2 more". With exactly 10
        // files the loop ends before this check, so no extra line is added. With most 0, the only
        // line is "… and N more".
        if (lines.size() == most) {
            lines.append(QStringLiteral("… and %1 more").arg(files.size() - most));
            break;
        }
        lines.append(lineOf(file));
    }
    return lines;
}
} // namespace

QStringList NotJoinedLines(const QList<NotJoined>& notJoined, int most) {
    return LinesUpTo(notJoined, most, [](const NotJoined& file) {
        return QStringLiteral("%1 — %2").arg(FileNameOf(file.path), file.reason);
    });
}

QStringList SheetsLeftOutLines(const QList<SheetsLeftOut>& leftOut, int most) {
    return LinesUpTo(leftOut, most, [](const SheetsLeftOut& file) {
        return QStringLiteral("%1: %2 not joined (%3): %4")
            .arg(FileNameOf(file.path),
                 file.names.size() == 1 ? QStringLiteral("1 other sheet")
                                        : QStringLiteral("%1 other sheets").arg(file.names.size()),
                 SheetNamesText(file.names, QStringLiteral(", ")), file.reason);
    });
}

QString WhatWasMade(int joined, bool oneSheet, qint64 rows, int sheets, const QString& document) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The count uses US English grouping and plural choice: 200000 gives "200,000 rows" and 1
    // gives "1 row".
    const auto count = [&](qint64 n, const char* one, const char* many) {
        return english.toString(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
    };
    return QStringLiteral("Done: %1 joined into %2, %3, in %4 (not saved yet).")
        .arg(count(joined, "file", "files"),
             oneSheet ? QStringLiteral("one sheet") : count(sheets, "sheet", "sheets"),
             count(rows, "row", "rows"), document);
}

QString EndMessage(const QList<NotJoined>& notJoined, int files, const QString& made,
                   const QList<SheetsLeftOut>& sheetsLeftOut, int inputSheets) {
    QString message = made.isEmpty() ? QStringLiteral("Done.") : made;
    if (!notJoined.isEmpty())
        message +=
            QStringLiteral("\n\nNot joined: %1 of %2 files\n").arg(notJoined.size()).arg(files) +
            NotJoinedLines(notJoined, 10).join(QLatin1Char('\n'));
    if (!sheetsLeftOut.isEmpty()) {
        // K is the sum of the sheet names over every file, even though only ten files are listed
        // below.
        qsizetype left = 0;
        for (const SheetsLeftOut& file : sheetsLeftOut)
            left += file.names.size();
        message += QStringLiteral("\n\nSheets not joined: %1 of %2\n").arg(left).arg(inputSheets) +
                   SheetsLeftOutLines(sheetsLeftOut, 10).join(QLatin1Char('\n'));
    }
    return message;
}
