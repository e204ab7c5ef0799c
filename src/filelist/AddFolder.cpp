#include "filelist/AddFolder.h"

#include "common/Errors.h"
#include "common/FolderListing.h"
#include "common/Prompts.h"

#include <QDir>
#include <QSet>
#include <atomic>

namespace {
std::atomic_bool walksStopped{false};

QString canonicalKey(const QString& folder) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? folder : canonical;
}
} // namespace

void StopFolderWalks() {
    walksStopped = true;
}

bool FolderWalksStopped() {
    return walksStopped;
}

void ResumeFolderWalks() {
    walksStopped = false;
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
            if (walksStopped)
                return;
            QFileInfoList entries;
            try {
                entries = ListFolder(folder);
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

QStringList FolderTreeFiles(const QString& folder, const QString& pattern, QStringList* unreadable,
                            QStringList* undecodable) {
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
        if (undecodable) {
            for (const QString& name : UndecodableNames(each, pattern))
                undecodable->append(JoinPath(each, name));
        }
    }
    return files;
}
