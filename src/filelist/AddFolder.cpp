#include "filelist/AddFolder.h"

#include "common/Errors.h"
#include "common/FolderListing.h"
#include "common/Prompts.h"

#include <QDir>
#include <QSet>
#include <atomic>
#include <functional>
#include <optional>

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

// What listing a folder gives; nothing, and the folder noted once as unreadable, when
// it cannot be read.
template <typename Listing>
static std::optional<Listing> listedOrNoted(const QString& folder, QStringList* unreadable,
                                            const std::function<Listing()>& list) {
    try {
        return list();
    } catch (const OrrindaleError&) {
        if (unreadable && !unreadable->contains(folder))
            unreadable->append(folder);
        return std::nullopt;
    }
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
            const std::optional<QFileInfoList> entries = listedOrNoted<QFileInfoList>(
                folder, unreadable, [&] { return ListFolder(folder); });
            if (!entries)
                continue;
            for (const QFileInfo& entry : *entries) {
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
        const std::optional<QStringList> names = listedOrNoted<QStringList>(
            each, unreadable, [&] { return ListFolderFiles(each, pattern); });
        if (!names)
            continue;
        for (const QString& name : *names) {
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
