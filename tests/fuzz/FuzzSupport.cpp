/*
 * Gives each fuzz target one temporary folder per process, writes input files into it, turns rows
 * into text for failure messages and ends the run when a property fails. Each failure path prints
 * to stderr and then aborts, so libFuzzer records the input as a crash rather than going on to the
 * next one.
 */
#include "FuzzSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

QString FuzzFolder() {
    // Made once: libFuzzer calls the target many thousand times a second.
    static QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "fuzz: no temporary folder: %s\n", qPrintable(folder.errorString()));
        std::abort();
    }
    return folder.path();
}

QString WriteFuzzFile(const QString& name, const QByteArray& bytes) {
    // The name is joined to the folder as it stands. Writing a name again replaces that file,
    // because Truncate empties it first.
    const QString path = FuzzFolder() + QLatin1Char('/') + name;
    QFile file(path);
    // A short write or a failed flush counts as a failure too, so a later reader never sees a
    // partial file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        std::fprintf(stderr, "fuzz: %s could not be written: %s\n", qPrintable(path),
                     qPrintable(file.errorString()));
        std::abort();
    }
    return path;
}

QString ShownRows(const QList<QStringList>& rows) {
    QString shown;
    for (qsizetype row = 0; row < std::min<qsizetype>(rows.size(), 20); ++row)
        shown += QStringLiteral("[") + rows[row].join(QStringLiteral("][")) + QStringLiteral("]\n");
    // Only the first 20 rows are printed. With 25 rows, rows 0 to 19 are shown and then "... 25
    // rows".
    if (rows.size() > 20)
        shown += QStringLiteral("... %1 rows\n").arg(rows.size());
    return shown;
}

void FuzzFailure(const char* file, int line, const char* property, const QString& detail) {
    std::fprintf(stderr, "%s:%d: property failed: %s\n%s\n", file, line, property,
                 detail.toUtf8().constData());
    std::abort();
}
