#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class Prompts;

// The account behind the message that ends a piece of work, a line for each thing it
// went through: shown as a table when asked for, and saved as a report in a file the
// user names.
struct WorkDetails {
    QStringList columns;     // the table's headings
    QList<QStringList> rows; // a line each, as many cells as columns
    // The report as a file of this name holds it (its ending may choose the format).
    std::function<QByteArray(const QString& fileName)> report;
    // The save dialog's file types ("CSV files (*.csv)"), the first chosen at first.
    QStringList reportFilters;
};

// Asks where the report goes and writes it there, whole or not at all; a file that
// cannot be written is reported. False when nothing was written, cancelled too.
bool SaveWorkReport(Prompts& prompts, const WorkDetails& details);
