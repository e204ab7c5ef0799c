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

// The one expression of patterns of "*" and "?" wildcards separated by ";".
QString wildcardsExpression(const QString& patterns) {
    QStringList alternatives;
    for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        alternatives.append(QRegularExpression::wildcardToRegularExpression(pattern));
    return alternatives.join(QLatin1Char('|'));
}

// Whether a name matches a pattern of "*" and "?" wildcards (or any of several,
// separated by ";"), in any letter case.
class NamePattern {
public:
    explicit NamePattern(const QString& pattern)
        : m_everyFile(pattern == QStringLiteral("*.*") || pattern == QStringLiteral("*")),
          m_matcher(wildcardsExpression(pattern), QRegularExpression::CaseInsensitiveOption) {}
    bool matches(const QString& name) const {
        return m_everyFile || m_matcher.match(name).hasMatch();
    }

private:
    bool m_everyFile;
    QRegularExpression m_matcher;
};
} // namespace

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

QStringList ListFolderFiles(const QString& folder, const QString& pattern) {
    const NamePattern wanted(pattern);
    QStringList names;
    const QFileInfoList entries = ListFolder(WithTrailingSlash(folder));
    for (const QFileInfo& entry : entries) {
        if (!entry.isFile())
            continue;
        const QString name = entry.fileName();
        if (wanted.matches(name))
            names.append(name);
    }
    return names;
}
