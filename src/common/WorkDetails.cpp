/*
 * Saves a piece of work's report where the user picks, writing through QSaveFile so the file is
 * replaced only once the whole report is written; any failure after a path is chosen is shown as
 * an error report.
 */
#include "common/WorkDetails.h"

#include "common/Prompts.h"

#include <QSaveFile>

bool SaveWorkReport(Prompts& prompts, const WorkDetails& details) {
    if (!details.report)
        return false;
    const QString path =
        prompts.askSaveFileName(QStringLiteral("Save Report"), details.reportFilters);
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    // The chosen path is passed to report so its ending can pick the format; the result counts
    // only when open, write and commit all succeed.
    if (file.open(QIODevice::WriteOnly) && file.write(details.report(path)) >= 0 && file.commit())
        return true;
    prompts.showErrorReport(
        QStringLiteral("The report could not be written to %1: %2").arg(path, file.errorString()));
    return false;
}
