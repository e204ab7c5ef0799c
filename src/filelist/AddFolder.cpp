#include "AddFolder.h"

#include "common/Errors.h"
#include "common/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace {
FolderListing& currentListing() {
    static FolderListing listing;
    return listing;
}

QFileInfoList listFolder(const QString& folder) {
    return currentListing() ? currentListing()(folder) : DefaultFolderListing(folder);
}

std::atomic_bool walksStopped{false};

void processPendingEvents() {
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QString canonicalKey(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? folder : canonical;
}
} // namespace

QFileInfoList DefaultFolderListing(const QString& folder) {
    // QDir hides read errors behind an empty listing; ask the system first so an
    // unreadable folder is told apart from an empty one.
    const QByteArray native = QFile::encodeName(folder);
    DIR* handle = ::opendir(native.constData());
    if (!handle) {
        const int error = errno;
        throw OrrindaleError(QStringLiteral("The folder %1 cannot be read: %2")
                                 .arg(QDir::toNativeSeparators(folder),
                                      QString::fromLocal8Bit(std::strerror(error))));
    }
    ::closedir(handle);
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                          QDir::NoDotAndDotDot,
                                      QDir::Name | QDir::IgnoreCase);
}

void StopFolderWalks() {
    walksStopped = true;
}

bool FolderWalksStopped() {
    return walksStopped;
}

void ResumeFolderWalks() {
    walksStopped = false;
}

void SetFolderListing(FolderListing listing) {
    currentListing() = std::move(listing);
}

QString WithTrailingSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString JoinPath(const QString& folder, const QString& name) {
    return WithTrailingSlash(folder) + name;
}

QString BrowseForFolder(Prompts& prompts, const QString& title) {
    return prompts.askFolder(title);
}

void CollectSubfolders(QStringList& folders, bool recurse, QStringList* unreadable) {
    QSet<QString> visited;
    for (const QString& folder : std::as_const(folders))
        visited.insert(canonicalKey(folder));

    QStringList level = folders;
    while (!level.isEmpty()) {
        QStringList next;
        for (const QString& folder : std::as_const(level)) {
            processPendingEvents();
            if (walksStopped)
                return;
            QFileInfoList entries;
            try {
                entries = listFolder(folder);
            } catch (const OrrindaleError&) {
                if (unreadable)
                    unreadable->append(folder);
                continue;
            }
            for (const QFileInfo& entry : std::as_const(entries)) {
                const QString name = entry.fileName();
                if (name.startsWith(QLatin1Char('.')))
                    continue;
                // A link to a folder may lead back up the tree; a link is never walked.
                if (entry.isSymLink() || !entry.isDir())
                    continue;
                const QString path = JoinPath(folder, name) + QLatin1Char('/');
                if (visited.contains(canonicalKey(path)))
                    continue;
                visited.insert(canonicalKey(path));
                next.append(path);
            }
        }
        folders += next;
        if (!recurse)
            break;
        level = next;
    }
}

QStringList ListFolderFiles(const QString& folder, const QString& pattern) {
    const bool everyFile = pattern == QStringLiteral("*.*") || pattern == QStringLiteral("*");
    const QRegularExpression matcher(QRegularExpression::wildcardToRegularExpression(pattern),
                                     QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    const QFileInfoList entries = listFolder(WithTrailingSlash(folder));
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile())
            continue;
        const QString name = entry.fileName();
        if (everyFile || matcher.match(name).hasMatch())
            names.append(name);
    }
    return names;
}

QStringList FolderTreeFiles(const QString& folder, const QString& pattern,
                            QStringList* unreadable) {
    QStringList folders{WithTrailingSlash(folder)};
    CollectSubfolders(folders, true, unreadable);
    QStringList files;
    for (const QString& each : std::as_const(folders)) {
        if (walksStopped)
            break;
        QStringList names;
        try {
            names = ListFolderFiles(each, pattern);
        } catch (const OrrindaleError&) {
            if (unreadable && !unreadable->contains(each))
                unreadable->append(each);
            continue;
        }
        for (const QString& name : std::as_const(names)) {
            if (!name.startsWith(QLatin1Char('~')))
                files.append(JoinPath(each, name));
        }
    }
    return files;
}
