#include "common/FolderListing.h"

#include "common/CommonRoutines.h"
#include "common/Errors.h"

#include <QDir>
#include <QRegularExpression>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

namespace {
FolderListing& currentListing() {
    static FolderListing listing;
    return listing;
}

// The one expression of patterns of "*" and "?" wildcards separated by ";".
QString wildcardsExpression(const QString& patterns) {
    QStringList alternatives;
    for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        alternatives.append(QRegularExpression::wildcardToRegularExpression(pattern));
    return alternatives.join(QLatin1Char('|'));
}

} // namespace

NamePattern::NamePattern(const QString& pattern)
    : m_everyFile(pattern == QStringLiteral("*.*") || pattern == QStringLiteral("*")),
      m_matcher(wildcardsExpression(pattern), QRegularExpression::CaseInsensitiveOption) {}

QString ExtensionsPattern(const QString& extensions) {
    QStringList patterns;
    static const QRegularExpression separators(QStringLiteral("[\\s,;]+"));
    for (QString extension : extensions.split(separators, Qt::SkipEmptyParts)) {
        if (extension.startsWith(QLatin1Char('*')))
            extension.remove(0, 1);
        if (extension.startsWith(QLatin1Char('.')))
            extension.remove(0, 1);
        if (extension.isEmpty() || extension == QStringLiteral("*"))
            return QStringLiteral("*");
        patterns.append(QStringLiteral("*.") + extension);
    }
    return patterns.isEmpty() ? QStringLiteral("*") : patterns.join(QLatin1Char(';'));
}

QString WithTrailingSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString JoinPath(const QString& folder, const QString& name) {
    return WithTrailingSlash(folder) + name;
}

QFileInfoList DefaultFolderListing(const QString& folder) {
    // QDir hides read errors behind an empty listing; ask the system first so an
    // unreadable folder is told apart from an empty one.
    DIR* handle = ::opendir(QFile::encodeName(folder).constData());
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

QStringList UndecodableNames(const QString& folder, const QString& pattern) {
    const NamePattern wanted(pattern);
    QStringList names;
    DIR* handle = ::opendir(QFile::encodeName(folder).constData());
    if (!handle)
        return names;
    while (const dirent* entry = ::readdir(handle)) {
        const QByteArray name(entry->d_name);
        const QString shown = QFile::decodeName(name);
        if (QFile::encodeName(shown) != name && wanted.matches(shown))
            names.append(shown);
    }
    ::closedir(handle);
    names.sort();
    return names;
}

void SetFolderListing(FolderListing listing) {
    currentListing() = std::move(listing);
}

QFileInfoList ListFolder(const QString& folder) {
    return currentListing() ? currentListing()(folder) : DefaultFolderListing(folder);
}

namespace {
[[noreturn]] void throwUnreadableFolder(const QString& folder, int error) {
    throw OrrindaleError(
        QStringLiteral("The folder %1 cannot be read: %2")
            .arg(QDir::toNativeSeparators(folder), QString::fromLocal8Bit(std::strerror(error))));
}

// A file of a folder listing to be looked at: its entry, and where its name's bytes
// start among the names kept.
struct Look {
    qsizetype entry;
    qsizetype name;
};

// Below this many files a folder's files are looked at on its listing's thread alone.
constexpr qsizetype FilesForTwoThreads = 2048;

// Whether each file can be read (see UnreadableReasonAt), looked at in the open folder
// at: a look is a lookup of the file's name in its folder, which a large folder's
// files wait for one after another, so they are looked at on two threads, each taking
// half of them, when there are many.
void lookAtFiles(int at, QList<FolderEntry>& entries, const QList<Look>& looks,
                 const QByteArray& names) {
    FolderEntry* const entry = entries.data(); // detached here, before any thread writes
    const auto lookAt = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            FolderEntry& file = entry[looks[i].entry];
            file.looked = true;
            file.unreadable = UnreadableReasonAt(at, names.constData() + looks[i].name, file.name,
                                                 UnreadableCheck::ByMode);
        }
    };
    const qsizetype count = looks.size();
    if (count < FilesForTwoThreads || QThread::idealThreadCount() < 2) {
        lookAt(0, count);
        return;
    }
    const qsizetype half = count / 2;
    const std::unique_ptr<QThread> other(QThread::create([&] { lookAt(half, count); }));
    other->start();
    lookAt(0, half);
    other->wait();
}

// The folder read by the system itself: one pass over its entries, whose kinds the
// listing tells on most file systems.
FolderEntries nativeEntries(const QString& folder, bool readable) {
    DIR* handle = ::opendir(QFile::encodeName(folder).constData());
    if (!handle)
        throwUnreadableFolder(folder, errno);
    const int at = ::dirfd(handle);
    FolderEntries listed;
    QList<Look> looks; // the files to look at, once the folder is read
    QByteArray names;  // their names' bytes, each ended by a NUL
    while (const dirent* entry = ::readdir(handle)) {
        const QByteArrayView name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        FolderEntry found;
        // A name of ASCII reads as it is; any other is decoded, and must lead back to
        // its bytes.
        if (std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; })) {
            found.name = QString::fromLatin1(name);
        } else {
            const QByteArray bytes = name.toByteArray();
            found.name = QFile::decodeName(bytes);
            if (QFile::encodeName(found.name) != bytes) {
                listed.undecodable.append(found.name);
                continue;
            }
        }
        found.inode = entry->d_ino;
        unsigned char type = entry->d_type;
        struct stat status = {};
        if (type == DT_UNKNOWN) {
            if (::fstatat(at, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone meanwhile
            type = S_ISLNK(status.st_mode)   ? DT_LNK
                   : S_ISDIR(status.st_mode) ? DT_DIR
                   : S_ISREG(status.st_mode) ? DT_REG
                                             : DT_UNKNOWN;
        }
        found.link = type == DT_LNK;
        found.folder = type == DT_DIR;
        found.file = type == DT_REG;
        // A link is what it leads to, for a file; it is never walked as a folder.
        if (found.link)
            found.file = ::fstatat(at, entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
        if (readable && found.file) {
            looks.append(Look{listed.entries.size(), names.size()});
            names.append(entry->d_name, static_cast<qsizetype>(std::strlen(entry->d_name)) + 1);
        }
        listed.entries.append(std::move(found));
    }
    lookAtFiles(at, listed.entries, looks, names);
    ::closedir(handle);
    // By name in any letter case (then in its own, so the order is always the same),
    // each name folded once rather than at every comparison.
    const qsizetype count = listed.entries.size();
    QList<QString> folded(count);
    QList<qsizetype> order(count);
    for (qsizetype i = 0; i < count; ++i) {
        folded[i] = listed.entries[i].name.toCaseFolded();
        order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const int byFolded = folded[a].compare(folded[b]);
        return byFolded != 0 ? byFolded < 0 : listed.entries[a].name < listed.entries[b].name;
    });
    QList<FolderEntry> sorted;
    sorted.reserve(count);
    for (const qsizetype i : std::as_const(order))
        sorted.append(std::move(listed.entries[i]));
    listed.entries = std::move(sorted);
    listed.undecodable.sort();
    return listed;
}
} // namespace

FolderEntries ListFolderEntries(const QString& folder, bool readable) {
    if (!currentListing())
        return nativeEntries(folder, readable);
    FolderEntries listed;
    for (const QFileInfo& info : currentListing()(folder)) {
        FolderEntry entry;
        entry.name = info.fileName();
        entry.link = info.isSymLink();
        entry.folder = info.isDir() && !entry.link;
        entry.file = info.isFile();
        if (readable && entry.file) {
            entry.looked = true;
            entry.unreadable = UnreadableReason(info.filePath(), UnreadableCheck::ByMode);
        }
        listed.entries.append(entry);
    }
    listed.undecodable = UndecodableNames(folder, QStringLiteral("*"));
    return listed;
}

QStringList ListFolderFiles(const QString& folder, const QString& pattern) {
    const NamePattern wanted(pattern);
    QStringList names;
    for (const FolderEntry& entry : ListFolderEntries(WithTrailingSlash(folder)).entries) {
        if (entry.file && wanted.matches(entry.name))
            names.append(entry.name);
    }
    return names;
}
