#pragma once

#include "join/JoinTypes.h"

#include <QList>
#include <QString>

class QTextStream;

// The last line of a join that joined anything: how many files of those listed, how
// many rows or sheets, and which files gave nothing, and why; each file's sheets not
// asked for on lines of their own before it. stored: false when the result could not be
// stored. A join that joined nothing names only the files holding none of the sheets
// asked for, whose failure no step said.
void PrintSummary(QTextStream& err, const JoinResult& result, JoinMode mode,
                  const QList<NotJoined>& unreadable, qsizetype listed, bool stored);

// How the join ended, as the report says it: "stopped" (by a signal or a stop),
// "not stored" (a result for a file that was not stored) or "complete".
QString ReportEnding(bool stopped, bool notStored);
// A file not joined because it holds none of the sheets asked for: no step says so.
bool IsMissingSheets(const NotJoined& file);
// The result of a join that never ran: every file not joined, for why.
JoinResult NoneJoined(const QStringList& paths, const QString& why);

// The sheets the report says, as WriteSheetReport writes them: the join's, none kept
// when it did not end complete, then a line for each file that could not be read.
QList<SheetFate> ReportedSheets(const JoinResult& result, const QList<NotJoined>& unreadable,
                                const QString& ending);
// The report of every sheet, written whole or not at all; the files that could not be
// read at all stand after those of the join, each in one line. ending: see
// ReportEnding. False, said on err, when the report could not be written.
bool WriteSheetReport(const QString& path, const JoinResult& result,
                      const QList<NotJoined>& unreadable, const QString& ending, QTextStream& err);
