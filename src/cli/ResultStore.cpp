#include "cli/ResultStore.h"

#include "common/Errors.h"
#include "common/PrivateFolder.h"
#include "join/Calc.h"
#include "join/OutputFormat.h"

#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

bool WorthStoring(const JoinDriver::Result& result, const OutputFormat& format, QTextStream& err) {
    if (result.stopped || result.officeLost || !result.document)
        return false;
    if (result.extent.cellsWritten == 0) {
        err << "orrindale: no input contributed a cell; nothing was stored.\n";
        return false;
    }
    const QString shortfall = FormatShortfall(format, result.extent);
    if (!shortfall.isEmpty()) {
        err << "orrindale: " << shortfall << "\n";
        return false;
    }
    return true;
}

bool StoreResult(Calc::Document& document, const QString& output, const OutputFormat& format,
                 QTextStream& err) {
    // After a kill, the watcher removes the part and the office's lock file for it.
    const QFileInfo target(output);
    const QString name = QStringLiteral(".orrindale-%1.part").arg(::getpid());
    const QString staging = target.absolutePath() + QLatin1Char('/') + name;
    const QString lock =
        target.absolutePath() + QStringLiteral("/.~lock.") + name + QLatin1Char('#');
    RemoveOnExit(staging);
    RemoveOnExit(lock);
    bool stored = false;
    try {
        Calc::PropertyList arguments{
            Calc::NewPropertyValue(QStringLiteral("FilterName"), format.filter),
            Calc::NewPropertyValue(QStringLiteral("Overwrite"), true)};
        if (!format.options.isEmpty())
            arguments.append(
                Calc::NewPropertyValue(QStringLiteral("FilterOptions"), format.options));
        document.storeToURL(Calc::FileUrl(staging), arguments);
        if (::rename(QFile::encodeName(staging).constData(),
                     QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            throw OrrindaleError(QStringLiteral("The result could not be moved to %1: %2")
                                     .arg(output, QString::fromLocal8Bit(std::strerror(errno))));
        stored = true;
    } catch (const OrrindaleError& e) {
        QFile::remove(staging);
        err << "orrindale: the result could not be stored: " << e.description() << "\n";
    }
    ForgetRemoveOnExit(staging);
    ForgetRemoveOnExit(lock);
    return stored;
}
