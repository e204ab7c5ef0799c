#include "common/TextFiles.h"

#include "common/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
QString decodeUtf16(const QByteArray& bytes, bool bigEndian) {
    const qsizetype units = (bytes.size() - 2) / 2;
    QString text(units, Qt::Uninitialized);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData()) + 2;
    for (qsizetype i = 0; i < units; ++i) {
        const uchar a = data[2 * i];
        const uchar b = data[2 * i + 1];
        text[i] = QChar(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return text;
}

QString decodeWindows1252(const QByteArray& bytes) {
    // 0x80..0x9F differ from Latin-1; the five undefined codes map to themselves.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = static_cast<uchar>(bytes[i]);
        text[i] = (c >= 0x80 && c < 0xA0) ? QChar(high[c - 0x80]) : QChar(char16_t(c));
    }
    return text;
}

// Files are read and written a slice at a time, so a large text and its bytes are
// never both whole in memory.
constexpr qint64 SliceBytes = 1 << 20;

[[noreturn]] void failToRead(const QFile& file) {
    throw OrrindaleError(
        QStringLiteral("The file %1 cannot be read: %2").arg(file.fileName(), file.errorString()));
}

QByteArray readSlice(QFile& file, QByteArray& carried) {
    QByteArray slice = carried + file.read(SliceBytes);
    if (file.error() != QFileDevice::NoError)
        failToRead(file);
    carried.clear();
    if (!file.atEnd()) {
        // End the slice on a character boundary: UTF-8 continuation bytes are 10xxxxxx.
        qsizetype cut = slice.size();
        while (cut > 0 && cut > slice.size() - 4 && (uchar(slice[cut - 1]) & 0xC0) == 0x80)
            --cut;
        if (cut > 0 && uchar(slice[cut - 1]) >= 0xC0)
            --cut; // the lead byte of the split character
        carried = slice.mid(cut);
        slice.truncate(cut);
    }
    return slice;
}

// A decoder for one slice of UTF-8: only the file's own start may hold a byte order
// mark to drop; a U+FEFF that happens to open a later slice is text.
QStringDecoder sliceDecoder(bool first) {
    QStringDecoder::Flags flags = QStringDecoder::Flag::Stateless;
    if (!first)
        flags |= QStringDecoder::Flag::ConvertInitialBom;
    return QStringDecoder(QStringDecoder::Utf8, flags);
}

// Reads a text file a slice at a time; each decoded slice goes through take().
// Returns false when the file is not valid UTF-8 (take has then seen part of it).
bool readUtf8Slices(QFile& file, const std::function<void(QStringView)>& take) {
    QByteArray carried;
    for (bool first = true; !file.atEnd() || !carried.isEmpty(); first = false) {
        QStringDecoder decoder = sliceDecoder(first);
        const QByteArray slice = readSlice(file, carried);
        QString text = decoder.decode(slice);
        if (decoder.hasError())
            return false;
        take(text);
    }
    return true;
}

// A file that starts with a UTF-16 byte-order mark, without the mark.
QString decodeUtf16File(QFile& file) {
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        failToRead(file);
    return decodeUtf16(bytes, uchar(bytes[0]) == 0xFE);
}

QString decodeWindows1252File(QFile& file) {
    // Not UTF-8: the office's older exports and other programs write Windows-1252.
    QString text;
    file.seek(0);
    while (!file.atEnd()) {
        const QByteArray slice = file.read(SliceBytes);
        if (file.error() != QFileDevice::NoError)
            failToRead(file);
        text += decodeWindows1252(slice);
    }
    return text;
}

bool startsWithUtf16Mark(QFile& file) {
    const QByteArray head = file.peek(2);
    return head.size() == 2 && ((uchar(head[0]) == 0xFF && uchar(head[1]) == 0xFE) ||
                                (uchar(head[0]) == 0xFE && uchar(head[1]) == 0xFF));
}
} // namespace

QString ReadTextFile(const QString& path) {
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failToRead(file);
    if (startsWithUtf16Mark(file))
        return decodeUtf16File(file);
    // Decoded straight into the text: UTF-8 never yields more characters than bytes.
    QString text(file.size(), Qt::Uninitialized);
    QChar* end = text.data();
    QByteArray carried;
    bool utf8 = true;
    for (bool first = true; !file.atEnd() || !carried.isEmpty(); first = false) {
        QStringDecoder decoder = sliceDecoder(first);
        end = decoder.appendToBuffer(end, readSlice(file, carried));
        if (decoder.hasError()) {
            utf8 = false;
            break;
        }
    }
    text.truncate(end - text.constData());
    if (utf8)
        return text;
    text.clear();
    return decodeWindows1252File(file);
}

void ReadTextFileSlices(const QString& path, const std::function<void()>& restart,
                        const std::function<void(QStringView)>& take) {
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failToRead(file);
    if (startsWithUtf16Mark(file)) {
        take(decodeUtf16File(file));
        return;
    }
    if (readUtf8Slices(file, take))
        return;
    restart();
    take(decodeWindows1252File(file));
}

void WriteTextFile(const QString& path, const QString& text) {
    QFile file(path);
    auto fail = [&] {
        throw OrrindaleError(
            QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail();
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min<qsizetype>(SliceBytes, text.size() - at);
        if (at + length < text.size() && text[at + length - 1].isHighSurrogate())
            --length; // keep a surrogate pair together
        const QByteArray bytes = QStringView(text).mid(at, length).toUtf8();
        if (file.write(bytes) != bytes.size())
            fail();
        at += length;
    }
    if (!file.flush())
        fail();
}
