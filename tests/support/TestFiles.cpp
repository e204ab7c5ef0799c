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

namespace {
quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// value in bytes, least significant first; bytes past the fourth are zero.
void little(QByteArray& out, quint32 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.append(i < 4 ? static_cast<char>((value >> (8 * i)) & 0xFF) : '\0');
}
} // namespace

namespace TestFiles {
void writeZip(const QString& path, const QMap<QString, QByteArray>& entries) {
    QByteArray archive, directory;
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        const QByteArray name = entry.key().toUtf8();
        const QByteArray& data = entry.value();
        const quint32 offset = static_cast<quint32>(archive.size());
        const quint32 crc = crc32(data);
        const auto size = static_cast<quint32>(data.size());
        // Local header: signature, version 2.0, no flags, stored, no time, crc, sizes.
        little(archive, 0x04034b50, 4);
        little(archive, 20, 2);
        little(archive, 0, 2 + 2 + 2 + 2);
        little(archive, crc, 4);
        little(archive, size, 4);
        little(archive, size, 4);
        little(archive, static_cast<quint32>(name.size()), 2);
        little(archive, 0, 2);
        archive += name + data;
        little(directory, 0x02014b50, 4);
        little(directory, 20, 2);
        little(directory, 20, 2);
        little(directory, 0, 2 + 2 + 2 + 2);
        little(directory, crc, 4);
        little(directory, size, 4);
        little(directory, size, 4);
        little(directory, static_cast<quint32>(name.size()), 2);
        little(directory, 0, 2 + 2 + 2 + 2);
        little(directory, 0, 4);
        little(directory, offset, 4);
        directory += name;
    }
    const auto count = static_cast<quint32>(entries.size());
    QByteArray end;
    little(end, 0x06054b50, 4);
    little(end, 0, 2 + 2);
    little(end, count, 2);
    little(end, count, 2);
    little(end, static_cast<quint32>(directory.size()), 4);
    little(end, static_cast<quint32>(archive.size()), 4);
    little(end, 0, 2);
    write(path, archive + directory + end);
}
} // namespace TestFiles
