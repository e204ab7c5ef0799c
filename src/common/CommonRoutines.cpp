/*
 * Shared helpers for paths, text filtering, a random draw whose source can be replaced, waiting,
 * and deciding whether an input file can be read. That decision goes from the file's status to its
 * permission bits and, when still needed, an actual open.
 */
#include "common/CommonRoutines.h"

#include "common/Errors.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
RandomSource& randomSource() {
    // This is constructed empty on first use, so DrawRandomFraction uses the real generator until
    // SetRandomSource is called.
    static RandomSource source;
    return source;
}
} // namespace

bool FileExists(const QString& path) {
    if (path.isEmpty())
        return false;
    // True for folders too: the question is whether the path's time stamp can be read.
    const QFileInfo info(path);
    return info.exists() && info.lastModified().isValid();
}

QString FileNameOf(const QString& path) {
    // "a/b/c.ods" gives "c.ods". A path without '/' is returned whole, because lastIndexOf gives
    // -1 and mid starts at 0.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString StripExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        throw OrrindaleError(QStringLiteral("Invalid procedure call or argument"));
    // Only the last extension is cut: "report.v2.ods" gives "report.v2".
    return name.left(dot);
}

QString FilterChars(const QString& text, const QString& set, bool keep) {
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        // With keep true only characters in set survive; with keep false they are dropped, so
        // ("a-b", "-", false) gives "ab".
        if (set.contains(c) == keep)
            result.append(c);
    }
    return result;
}

QString KeepAlphanumeric(const QString& text) {
    // Only ASCII letters, digits and the space are kept, so "Año 2" becomes "Ao 2".
    static const QString allowed =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 ");
    return FilterChars(text, allowed, true);
}

void SetRandomSource(RandomSource source) {
    randomSource() = std::move(source);
}

double DrawRandomFraction() {
    if (randomSource())
        return randomSource()();
    return QRandomGenerator::global()->generateDouble();
}

int RandomUpTo(int n) {
    // Round half to even, so both ends come half as often as the numbers between them.
    return static_cast<int>(std::nearbyint(DrawRandomFraction() * n)) + 1;
}

void WaitSeconds(double seconds) {
    if (seconds <= 0)
        return;
    // A monotonic deadline keeps counting across midnight; the event loop sleeps
    // between events instead of spinning a core.
    const QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000), Qt::PreciseTimer);
    if (!QCoreApplication::instance()) {
        // Without an application object there is no event loop, so the thread sleeps in slices of
        // the remaining time, at least 1 ms each.
        while (!deadline.hasExpired())
            QThread::msleep(
                static_cast<unsigned long>(std::max<qint64>(1, deadline.remainingTime())));
        return;
    }
    while (!deadline.hasExpired()) {
        // The nested loop also handles other events, such as window input, while it waits.
        QEventLoop loop;
        QTimer::singleShot(std::max<qint64>(1, deadline.remainingTime()), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}

void DeleteFileQuietly(const QString& path) {
    const QFileInfo info(path);
    // Folders are never removed here, and a failed remove of a file is ignored.
    if (info.isDir())
        return;
    QFile::remove(path);
}

QString NotUtf8Reason() {
    return QStringLiteral("the name is not valid UTF-8 text; rename the file to join it");
}

QString UnreadableReasonOfError(const QString& path, int error) {
    // The missing file's name holds a replacement character, which means its bytes were altered
    // when converted to text.
    if (error == ENOENT && path.contains(QChar::ReplacementCharacter))
        return NotUtf8Reason();
    return QString::fromLocal8Bit(std::strerror(error));
}

namespace {
// Whether this process's user may read a file of this status by its permissions: the
// owner's, a group's of the user, or everyone's. The superuser reads every file.
bool modeAllowsReading(const struct stat& status) {
    // The user and group list are read once per process, so later changes to them are not seen.
    static const uid_t user = ::geteuid();
    static const QList<gid_t> groups = [] {
        QList<gid_t> all{::getegid()};
        const int count = ::getgroups(0, nullptr);
        if (count > 0) {
            QList<gid_t> more(count);
            // If the group count changes between the two calls, only the effective group is used.
            if (::getgroups(count, more.data()) == count)
                all += more;
        }
        return all;
    }();
    if (user == 0)
        return true;
    // As the system does, an owner is judged by the owner bits alone, even when group or other
    // bits would allow reading.
    if (status.st_uid == user)
        return status.st_mode & S_IRUSR;
    if (groups.contains(status.st_gid))
        return status.st_mode & S_IRGRP;
    return status.st_mode & S_IROTH;
}
} // namespace

QString UnreadableReason(const QString& path, UnreadableCheck check) {
    return UnreadableReasonAt(AT_FDCWD, QFile::encodeName(path).constData(), path, check);
}

QString UnreadableReasonAt(int folder, const char* name, const QString& path,
                           UnreadableCheck check) {
    struct stat status = {};
    // Flags 0 follow symlinks, so a link to a regular file is judged as that file.
    if (::fstatat(folder, name, &status, 0) != 0)
        return UnreadableReasonOfError(path, errno);
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("not a regular file");
    // Under ByMode, bits that refuse reading still lead to an open, because an access list may
    // allow the file anyway.
    if (check == UnreadableCheck::ByMode && modeAllowsReading(status))
        return {};
    // The file is opened and closed at once, only to learn whether the open succeeds; O_NONBLOCK
    // keeps that open from waiting.
    const int fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return {};
}
