#include "TestFiles.h"

#include "common/PrivateFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace TestFiles {

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

QByteArray read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(path, read(path));
    }
    return files;
}

QStringList leftoversInTemp() {
    // The program's private folder lives as long as the program; what a join or an
    // export leaves in it, or beside it, is left over. The private office's folder and
    // the lists for the watcher are not the join's to remove.
    const QString own = PrivateFolder();
    QStringList found;
    const QStringList entries =
        QDir(QDir::tempPath())
            .entryList({QStringLiteral("orrindale-*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (QDir::tempPath() + QLatin1Char('/') + entry != own &&
            !entry.startsWith(QStringLiteral("orrindale-office-")))
            found.append(entry);
    }
    const QStringList inside =
        QDir(own).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : inside) {
        if (!entry.startsWith(QStringLiteral("office-")) && !entry.startsWith(QLatin1Char('.')))
            found.append(entry);
    }
    return found;
}

} // namespace TestFiles
