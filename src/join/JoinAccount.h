#pragma once

#include "common/ForwardingPrompts.h"

#include <QHash>
#include <QList>
#include <QString>

// An input file that gave the join nothing, and why, in plain words.
struct NotJoined {
    QString path;
    QString reason; // "No such file or directory", "not a spreadsheet", "empty", ...
    // It holds none of the sheets named: no step of it failed, yet it gave nothing.
    bool noSheetAsked = false;
};

// The sheets of an input that a join left out: those not asked for (by default, a
// workbook takes each file's last).
struct SheetsLeftOut {
    QString path;
    QStringList names; // in the file's order
    QString reason;    // "a workbook join takes each file's last sheet", ...
};

// "a.xlsx: 2 other sheets not joined (Jan, Feb): a workbook join takes each file's last
// sheet", one line a file, at most `most` of them and then "… and K more".
QStringList SheetsLeftOutLines(const QList<SheetsLeftOut>& leftOut, int most);

// The prompts of a join: every prompt goes on to the user's, and the first failure
// that each input file met is kept, to say at the end why it gave nothing. A step that
// failed because the office went away is not shown: the join says that event once,
// with what it cost, and goes on.
class FailureRecorder : public ForwardingPrompts {
public:
    using ForwardingPrompts::ForwardingPrompts;
    void reportStepFailure(const StepFailure& failure) override;
    // The plain reason of a file whose step failed as the office went away.
    static constexpr char16_t OfficeEndedReason[] = u"LibreOffice ended while it was joined";
    // The first failure of the file at path, in plain words; "" when it met none.
    QString firstFailure(const QString& path) const { return m_first.value(path); }

private:
    QHash<QString, QString> m_first;
};

// "name — reason" for each file not joined, at most `most` of them and then
// "… and K more".
QStringList NotJoinedLines(const QList<NotJoined>& notJoined, int most);

// What a join made, for the window: "Done: 100 files joined into one sheet, 200,000
// rows, in Untitled 1 (not saved yet)." ("into 100 sheets" for a workbook).
QString WhatWasMade(int joined, bool oneSheet, qint64 rows, int sheets, const QString& document);

// The message a finished join ends with: what it made ("Done." when that is not to be
// said), and when some file gave nothing, after a blank line, "Not joined: N of M
// files" and a line for each (ten at most).
// After them, when a workbook left sheets out, "Sheets not joined: K of N" and a line for
// each file that left some (ten at most).
QString EndMessage(const QList<NotJoined>& notJoined, int files, const QString& made = {},
                   const QList<SheetsLeftOut>& sheetsLeftOut = {}, int inputSheets = 0);
