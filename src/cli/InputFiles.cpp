#include "cli/InputFiles.h"

#include "common/CommonRoutines.h"
#include "filelist/AddFolder.h"

#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <sys/stat.h>

namespace {
bool isHidden(const QString& file) {
    return QFileInfo(file).fileName().startsWith(QLatin1Char('.'));
}
} // namespace

// A file that is there is known by its device and inode alone: a folder of many
// thousand files is compared without resolving each one's path.
FileIdentity::FileIdentity(const QString& named) : path(named) {
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
        exists = true;
        device = status.st_dev;
        inode = status.st_ino;
    } else {
        const QFileInfo info(path);
        // Not there yet: its folder's real path and its name. A link that leads nowhere
        // is the file it leads to, which a write through it makes.
        QFileInfo target = info;
        for (int hops = 0; hops < 40 && target.isSymLink(); ++hops)
            target = QFileInfo(target.symLinkTarget());
        const QString folder = QFileInfo(target.absolutePath()).canonicalFilePath();
        canonicalPath = (folder.isEmpty() ? target.absolutePath() : folder) + QLatin1Char('/') +
                        target.fileName();
    }
}

bool FileIdentity::couldBe(const FolderEntry& entry) const {
    if (entry.link || entry.inode == 0)
        return true;
    return exists ? entry.inode == static_cast<quint64>(inode)
                  : entry.name == QFileInfo(canonicalPath).fileName();
}

bool FileIdentity::sameAs(const FileIdentity& other) const {
    if (exists && other.exists)
        return device == other.device && inode == other.inode;
    if (!exists && !other.exists)
        return canonicalPath == other.canonicalPath;
    // One is there and the other not (yet), spelt perhaps through folders that are not
    // there ("tree/.."): the real path of the one there is read only when its name, or
    // a link's, could make it the other's.
    const FileIdentity& there = exists ? *this : other;
    const FileIdentity& missing = exists ? other : *this;
    const QFileInfo info(there.path);
    if (info.fileName() != QFileInfo(missing.canonicalPath).fileName() && !info.isSymLink())
        return false;
    return info.canonicalFilePath() == missing.canonicalPath;
}

CollectedFiles CollectInputFiles(const QStringList& arguments, const QString& extension,
                                 const QList<FileIdentity>& written, QTextStream& in,
                                 QTextStream& err, int& failures, bool nullSeparated) {
    // "ods", ".ods" and "*.ods" mean the same; several may be given ("ods xlsx").
    const QString pattern = ExtensionsPattern(extension);
    QStringList given;
    for (const QString& argument : arguments) {
        if (argument != QStringLiteral("-")) {
            given.append(argument);
            continue;
        }
        // A NUL never is in a path: a list holding one is NUL separated, and its names
        // may hold line breaks.
        const QString all = in.readAll();
        if (nullSeparated || all.contains(QChar(0))) {
            for (const QString& path : all.split(QChar(0), Qt::SkipEmptyParts))
                given.append(path);
            continue;
        }
        for (QString line : all.split(QLatin1Char('\n'))) {
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (!line.trimmed().isEmpty())
                given.append(line);
        }
    }
    CollectedFiles collected;
    for (const QString& path : std::as_const(given)) {
        if (!QFileInfo(path).isDir()) {
            collected.files.append(path);
            collected.named.append(path);
            collected.looked.append(false);
            continue;
        }
        QStringList unreadable, undecodable;
        // Hidden files are another program's business: office lock files, .DS_Store. A
        // file is looked at on its own only when its entry could make it one the join
        // writes: its inode, its name, or a link. Whether each can be read is looked at
        // as its folder is listed.
        const auto keep = [&](const QString& file, const FolderEntry& entry) {
            if (entry.name.startsWith(QLatin1Char('.')))
                return false;
            if (std::any_of(written.cbegin(), written.cend(), [&](const FileIdentity& result) {
                    return result.couldBe(entry) && FileIdentity(file).sameAs(result);
                }))
                return false;
            if (!entry.unreadable.isEmpty())
                collected.refused.insert(file, entry.unreadable);
            return true;
        };
        collected.files += FolderTreeFiles(path, pattern, &unreadable, &undecodable, keep, true);
        collected.looked.resize(collected.files.size(), true);
        for (const QString& file : std::as_const(undecodable)) {
            if (isHidden(file) || QFileInfo(file).fileName().startsWith(QLatin1Char('~')))
                continue;
            err << "orrindale: " << file << ": " << NotUtf8Reason() << "\n";
            ++failures;
        }
        for (const QString& folder : std::as_const(unreadable)) {
            err << "orrindale: the folder " << folder
                << " cannot be read; its files were left out.\n";
            ++failures;
        }
    }
    return collected;
}

QStringList ReadableInputs(const CollectedFiles& collected, QTextStream& err, int& failures,
                           QList<NotJoined>& unreadable) {
    QStringList readable;
    readable.reserve(collected.files.size());
    for (qsizetype at = 0; at < collected.files.size(); ++at) {
        const QString& file = collected.files[at];
        const QString reason = collected.looked.value(at)
                                   ? collected.refused.value(file)
                                   : UnreadableReason(file, UnreadableCheck::ByMode);
        if (reason.isEmpty()) {
            readable.append(file);
        } else {
            err << "orrindale: " << file << ": " << reason << "\n";
            unreadable.append(NotJoined{file, reason});
            ++failures;
        }
    }
    err.flush();
    return readable;
}
