/*
 * Walks folder trees breadth first, listing one folder at a time and queueing its subfolders, to
 * collect either the subfolders themselves or the matching files in them. Both walks keep a
 * visited set keyed by canonical path, so a folder reached by two spellings is walked once. Both
 * also read one process-wide stop flag that another thread may set, and a stopped walk returns
 * what it has gathered. A listing failure is caught for that folder alone and noted once in the
 * caller's unreadable list, so the walk goes on past it.
 */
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
// Atomic because walks on other threads read it; set by StopFolderWalks and cleared only by
// ResumeFolderWalks.
std::atomic_bool walksStopped{false};

QString canonicalKey(const QString& folder) {
    // canonicalFilePath resolves links and is empty for a path that does not exist, in which case
    // the given text serves as the key.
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
        // Only the program's own error type is caught here; anything else thrown by list passes
        // straight through.
        if (unreadable && !unreadable->contains(folder))
            unreadable->append(folder);
        return std::nullopt;
    }
}

// The subfolders of a listing worth walking: no hidden one, no link, none visited.
static void addSubfolders(const QString& folder, const FolderEntries& listed,
                          QSet<QString>& visited, QStringList& next) {
    // Subfolders are appended to next in listing order, which is what gives each level its order.
    for (const FolderEntry& entry : listed.entries) {
        // A link to a folder may lead back up the tree; a link is never walked.
        if (!entry.folder || entry.name.startsWith(QLatin1Char('.')))
            continue;
        // Queued folder paths end in "/", as every folder path in a folder list does.
        const QString path = JoinPath(folder, entry.name) + QLatin1Char('/');
        const QString key = canonicalKey(path);
        if (visited.contains(key))
            continue;
        // The key is marked when the folder is queued, not when it is listed, so a folder met
        // twice within one level is queued only once.
        visited.insert(key);
        next.append(path);
    }
}

void CollectSubfolders(QStringList& folders, bool recurse, QStringList* unreadable) {
    // The starting folders are marked first, so a subfolder that is also a starting folder is not
    // appended a second time.
    QSet<QString> visited;
    for (const QString& folder : std::as_const(folders))
        visited.insert(canonicalKey(folder));

    // level holds the folders listed in this round and next their subfolders; for folders = [A/]
    // where A/ holds B/ and C/, round one appends B/ and C/ and round two lists those.
    QStringList level = folders;
    while (!level.isEmpty()) {
        QStringList next;
        for (const QString& folder : std::as_const(level)) {
            // A stop returns at once, before folders += next, so the subfolders found in the
            // current level are not appended.
            if (walksStopped)
                return;
            const std::optional<FolderEntries> listed = listedOrNoted<FolderEntries>(
                folder, unreadable, [&] { return ListFolderEntries(folder); });
            if (listed)
                addSubfolders(folder, *listed, visited, next);
        }
        folders += next;
        // Without recurse, only the direct subfolders of the starting folders are appended.
        if (!recurse)
            break;
        level = next;
    }
}

QStringList FolderTreeFiles(const QString& folder, const QString& pattern, QStringList* unreadable,
                            QStringList* undecodable, const FileFilter& keep, bool readable) {
    const NamePattern wanted(pattern);
    // Breadth first, each folder listed once: its files, then its subfolders queued
    // behind the folders of its own level.
    QStringList folders{WithTrailingSlash(folder)};
    // folders is the queue itself: addSubfolders appends to it while at walks it, so the loop ends
    // when no new folder was queued.
    QSet<QString> visited{canonicalKey(folders.first())};
    QStringList files;
    for (qsizetype at = 0; at < folders.size() && !walksStopped; ++at) {
        // Copied rather than referenced, because addSubfolders appends to folders below and may
        // reallocate it.
        const QString each = folders[at];
        const std::optional<FolderEntries> listed = listedOrNoted<FolderEntries>(
            each, unreadable, [&] { return ListFolderEntries(each, readable); });
        if (!listed)
            continue;
        for (const FolderEntry& entry : listed->entries) {
            // A file is dropped when its name starts with "~" or does not match pattern, before
            // keep is ever asked.
            if (!entry.file || entry.name.startsWith(QLatin1Char('~')) ||
                !wanted.matches(entry.name))
                continue;
            QString path = JoinPath(each, entry.name);
            if (!keep || keep(path, entry))
                files.append(std::move(path));
        }
        // Undecodable names are filtered by the pattern only; keep never sees them.
        if (undecodable) {
            for (const QString& name : listed->undecodable)
                if (wanted.matches(name))
                    undecodable->append(JoinPath(each, name));
        }
        addSubfolders(each, *listed, visited, folders);
    }
    return files;
}
