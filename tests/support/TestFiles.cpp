/*
 * Reads, writes and lists files for tests, and builds zip archives byte by byte. write() and
 * read() are the base the rest uses. writeZip() assembles local headers, a central directory and
 * an end record, and damageZipMember() finds a member's local header at the offsets writeZip lays
 * down.
 */
#include "TestFiles.h"

#include "common/PrivateFolder.h"
#include "reading/TextFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace TestFiles {

// Parent folders are made first, so a path in a new subfolder can be written. If the file cannot
// be opened, the test program ends.
void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
}

// A missing or unreadable file gives an empty array, the same as an empty file.
QByteArray read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    // Hidden files and files in subfolders are included. The keys are the paths the iterator
    // returns, so two snapshots of the same folder compare key by key.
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
        // The private folder is skipped by comparing whole path strings. This works only when
        // PrivateFolder() returns the temp path joined by '/' to the entry's name, written in the
        // same form.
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
void writeZip(const QString& path, const QMap<QString, QByteArray>& entries, bool deflate) {
    QByteArray archive, directory;
    // Entries go out in QMap key order, so members are sorted by name.
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        const QByteArray name = entry.key().toUtf8();
        const QByteArray& text = entry.value();
        // Raw deflate data is zlib's stream without its length, header and checksum.
        const QByteArray data = deflate ? qCompress(text, 9).mid(4 + 2).chopped(4) : entry.value();
        const auto offset = static_cast<quint32>(archive.size());
        // Version 2.0, no flags, the method, no time, then the sizes and the name.
        QByteArray fields;
        little(fields, 20, 2);
        little(fields, 0, 2);
        little(fields, deflate ? 8 : 0, 2);
        little(fields, 0, 4);
        // The CRC and the second size describe the uncompressed text, while the first size is that
        // of the stored data, which is smaller when deflated.
        little(fields, crc32(text), 4);
        little(fields, static_cast<quint32>(data.size()), 4);
        little(fields, static_cast<quint32>(text.size()), 4);
        little(fields, static_cast<quint32>(name.size()), 2);
        little(fields, 0, 2);
        // Counting from the signature, the CRC sits at 14, the stored size at 18, the name length
        // at 26, the extra length at 28 and the name at 30. These are the offsets damageZipMember
        // reads.
        little(archive, 0x04034b50, 4);
        archive += fields + name + data;
        little(directory, 0x02014b50, 4);
        little(directory, 20, 2);
        directory += fields;
        // Ten zero bytes follow the shared fields, then the header's offset.
        little(directory, 0, 2 + 2 + 2 + 4);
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

void damageZipMember(const QString& path, const QString& member) {
    QByteArray bytes = read(path);
    const QByteArray name = member.toUtf8();
    auto number = [&](qsizetype at, int size) {
        quint32 value = 0;
        for (int i = size - 1; i >= 0; --i)
            value = (value << 8) | static_cast<uchar>(bytes[at + i]);
        return value;
    };
    // The local header whose name is member: signature, then the name at 30.
    for (qsizetype at = bytes.indexOf("PK\x03\x04"); at >= 0;
         at = bytes.indexOf("PK\x03\x04", at + 4)) {
        const quint32 nameSize = number(at + 26, 2);
        if (bytes.mid(at + 30, nameSize) != name)
            continue;
        // Data begins after the 30-byte header, the name and the extra field, and middle lies
        // halfway into the stored size. For example, a header at 0 with a 10-byte name, no extra
        // field and 100 stored bytes puts the data at 40 and flips bytes 90 to 105.
        const qsizetype data = at + 30 + nameSize + number(at + 28, 2);
        const qsizetype middle = data + number(at + 18, 4) / 2;
        // The flipping stops at the file's end. The headers keep the old CRC, so the member no
        // longer matches it.
        for (qsizetype i = middle; i < middle + 16 && i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
        write(path, bytes);
        return;
    }
    qFatal("no member %s in %s", qPrintable(member), qPrintable(path));
}
} // namespace TestFiles

// For example, the row {a"b, c} becomes "a""b","c" plus a line feed, and no rows give an empty
// string.
QString CsvText(const CsvRows& rows) {
    QString text;
    for (const QStringList& row : rows) {
        QStringList fields;
        // cell is taken by value so that replace() changes a copy, not rows.
        for (QString cell : row)
            fields.append(u'"' + cell.replace(u'"', QStringLiteral("\"\"")) + u'"');
        text += fields.join(u',') + u'\n';
    }
    return text;
}

// Joins every piece the reader hands back until it reports the end.
QString ReadTextFile(const QString& path) {
    TextFileReader reader(path);
    QString text;
    while (!reader.atEnd())
        text += reader.next();
    return text;
}
