#include "office/PackageCheck.h"

#include <QFile>
#include <zlib.h>

namespace {
constexpr quint32 LocalHeader = 0x04034b50;
constexpr quint32 CentralHeader = 0x02014b50;
constexpr quint32 EndOfDirectory = 0x06054b50;
constexpr int EndRecordSize = 22;
constexpr int MostCommentSize = 0xFFFF;
constexpr quint16 Stored = 0;
constexpr quint16 Deflated = 8;
constexpr quint16 Encrypted = 1;

quint32 number(const uchar* at, int bytes) {
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

// Whether one member's data gives its checksum.
bool memberIsWhole(const uchar* data, qint64 size, quint16 method, quint32 crc,
                   quint32 uncompressed) {
    if (method == Stored)
        return ::crc32(0, data, static_cast<uInt>(size)) == crc;
    z_stream stream = {};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return true; // nothing known either way
    stream.next_in = const_cast<uchar*>(data);
    stream.avail_in = static_cast<uInt>(size);
    uLong check = ::crc32(0, nullptr, 0);
    uLong produced = 0;
    uchar buffer[1 << 16];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = buffer;
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        const uInt got = static_cast<uInt>(sizeof buffer - stream.avail_out);
        check = ::crc32(check, buffer, got);
        produced += got;
        if (result == Z_BUF_ERROR && stream.avail_in == 0)
            break; // the data ended before the stream did
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END && check == crc && produced == uncompressed;
}
} // namespace

bool PackageIsWhole(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < EndRecordSize)
        return true;
    const qint64 size = file.size();
    const uchar* bytes = file.map(0, size);
    if (!bytes || number(bytes, 4) != LocalHeader)
        return true; // not a zip package: the office read it some other way
    // The end record, which names the central directory, is at most a comment away
    // from the end.
    qint64 end = -1;
    for (qint64 at = size - EndRecordSize; at >= 0 && at >= size - EndRecordSize - MostCommentSize;
         --at) {
        if (number(bytes + at, 4) == EndOfDirectory) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return false; // a zip without its directory: cut short
    const quint32 members = number(bytes + end + 10, 2);
    qint64 entry = number(bytes + end + 16, 4);
    // A zip64 package keeps its directory's place elsewhere: not for this check.
    if (members == 0xFFFF || entry == 0xFFFFFFFF)
        return true;
    for (quint32 i = 0; i < members; ++i) {
        if (entry + 46 > size || number(bytes + entry, 4) != CentralHeader)
            return false;
        const uchar* central = bytes + entry;
        const quint16 flags = static_cast<quint16>(number(central + 8, 2));
        const quint16 method = static_cast<quint16>(number(central + 10, 2));
        const quint32 crc = number(central + 16, 4);
        const quint32 compressed = number(central + 20, 4);
        const quint32 uncompressed = number(central + 24, 4);
        const qint64 local = number(central + 42, 4);
        entry += 46 + number(central + 28, 2) + number(central + 30, 2) + number(central + 32, 2);
        // Encrypted members, 4 GiB members and other methods are not for this check.
        if ((flags & Encrypted) || compressed == 0xFFFFFFFFu || local == 0xFFFFFFFF ||
            (method != Stored && method != Deflated))
            continue;
        if (local + 30 > size || number(bytes + local, 4) != LocalHeader)
            return false;
        const qint64 data =
            local + 30 + number(bytes + local + 26, 2) + number(bytes + local + 28, 2);
        if (data + compressed > size ||
            !memberIsWhole(bytes + data, compressed, method, crc, uncompressed))
            return false;
    }
    return true;
}
