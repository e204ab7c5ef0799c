/*
 * Gives the executable's folder unless SetProgramFolder has set a non-empty folder, which then
 * wins until set again.
 */
#include "common/ProgramFolder.h"

#include <QCoreApplication>

namespace {
QString& overrideFolder() {
    static QString folder;
    return folder;
}
} // namespace

QString ProgramFolder() {
    // Setting an empty folder goes back to the executable's folder.
    if (!overrideFolder().isEmpty())
        return overrideFolder();
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString& folder) {
    overrideFolder() = folder;
}
