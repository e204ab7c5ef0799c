#include "common/FolderListing.h"

#include "common/Errors.h"

#include <QDir>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <dirent.h>

namespace {
FolderListing& currentListing() {
    static FolderListing listing;
    return listing;
}
} // namespace

QString WithTrailingSlash(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString JoinPath(const QString& folder, const QString& name) {
    return WithTrailingSlash(folder) + name;
}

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

void SetFolderListing(FolderListing listing) {
    currentListing() = std::move(listing);
}

QFileInfoList ListFolder(const QString& folder) {
    return currentListing() ? currentListing()(folder) : DefaultFolderListing(folder);
}

QStringList ListFolderFiles(const QString& folder, const QString& pattern) {
    const bool everyFile = pattern == QStringLiteral("*.*") || pattern == QStringLiteral("*");
    const QRegularExpression matcher(QRegularExpression::wildcardToRegularExpression(pattern),
                                     QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    const QFileInfoList entries = ListFolder(WithTrailingSlash(folder));
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile())
            continue;
        const QString name = entry.fileName();
        if (everyFile || matcher.match(name).hasMatch())
            names.append(name);
    }
    return names;
}
