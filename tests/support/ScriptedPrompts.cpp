/*
 * Pulls each recorded report's line number; a report lacking "at line N" and two carriage returns
 * gives 0.
 */
#include "ScriptedPrompts.h"

#include <QRegularExpression>

QList<int> ScriptedPrompts::reportLines() const {
    static const QRegularExpression atLine(QStringLiteral("at line (\\d+)\\r\\r"));
    QList<int> lines;
    for (const QString& report : reports)
        lines.append(atLine.match(report).captured(1).toInt());
    return lines;
}
