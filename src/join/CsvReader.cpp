#include "CsvReader.h"

#include "common/Errors.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
constexpr QChar Quote = QLatin1Char('"');
constexpr QChar LineFeed = QLatin1Char('\n');
constexpr QChar CarriageReturn = QLatin1Char('\r');

QString decodeUtf16(const QByteArray& bytes, bool bigEndian) {
    const qsizetype units = (bytes.size() - 2) / 2;
    QString text(units, Qt::Uninitialized);
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData()) + 2;
    for (qsizetype i = 0; i < units; ++i) {
        const uchar a = data[2 * i];
        const uchar b = data[2 * i + 1];
        text[i] = QChar(bigEndian ? ushort(a << 8 | b) : ushort(b << 8 | a));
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
        text[i] = (c >= 0x80 && c < 0xA0) ? QChar(high[c - 0x80]) : QChar(c);
    }
    return text;
}
} // namespace

namespace {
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

// Drops the empty fields at the end of each row of CSV text as it goes by, slice
// after slice: commas outside quotes are held back until something follows them on
// the same row.
class TrailingFieldTrimmer {
public:
    void append(QStringView slice, QString& out) {
        for (const QChar c : slice) {
            if (m_quoted) {
                out.append(c);
                m_quoted = c != Quote;
            } else if (c == QLatin1Char(',')) {
                ++m_pendingCommas;
            } else if (c == LineFeed || c == CarriageReturn) {
                m_pendingCommas = 0;
                out.append(c);
            } else {
                if (m_pendingCommas > 0)
                    out.append(QString(m_pendingCommas, QLatin1Char(',')));
                m_pendingCommas = 0;
                out.append(c);
                m_quoted = c == Quote;
            }
        }
    }

private:
    bool m_quoted = false;
    qsizetype m_pendingCommas = 0;
};

// Reads a text file a slice at a time; each decoded slice goes through take().
// Returns false when the file is not valid UTF-8 (take has then seen part of it).
template <typename Take> bool readUtf8Slices(QFile& file, Take&& take) {
    QByteArray carried;
    while (!file.atEnd() || !carried.isEmpty()) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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
    while (!file.atEnd() || !carried.isEmpty()) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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

QString ReadCsvExport(const QString& path) {
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failToRead(file);
    QString text;
    if (startsWithUtf16Mark(file)) {
        TrailingFieldTrimmer().append(decodeUtf16File(file), text);
        return text;
    }
    TrailingFieldTrimmer trimmer;
    if (readUtf8Slices(file, [&](const QString& slice) { trimmer.append(slice, text); })) {
        text.squeeze();
        return text;
    }
    text.clear();
    TrailingFieldTrimmer().append(decodeWindows1252File(file), text);
    return text;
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

QString MarkSeparators(QString text) {
    bool quoted = false;
    for (QChar& c : text) {
        if (c == Quote)
            quoted = !quoted; // a doubled quote toggles twice and stays inside
        else if (c == QLatin1Char(',') && !quoted)
            c = CellSeparator;
    }
    return text;
}

qint64 CountCsvRows(QStringView text) {
    qint64 rows = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == Quote)
            quoted = !quoted;
        else if (c == LineFeed && !quoted)
            ++rows;
    }
    return rows;
}

QStringList CsvRowCursor::nextRow() {
    QStringList cells;
    if (m_done)
        return cells;
    const qsizetype size = m_text.size();
    QString cell;
    bool quoted = false;
    bool rowHasContent = false;
    while (m_pos < size) {
        const QChar c = m_text[m_pos++];
        if (quoted) {
            if (c == Quote) {
                if (m_pos < size && m_text[m_pos] == Quote) {
                    cell.append(Quote);
                    ++m_pos;
                } else {
                    quoted = false;
                }
            } else {
                cell.append(c);
            }
            continue;
        }
        if (c == Quote) {
            quoted = true;
            rowHasContent = true;
        } else if (c == CellSeparator) {
            cells.append(cell);
            cell.clear();
            rowHasContent = true;
        } else if (c == LineFeed) {
            if (rowHasContent || !cell.isEmpty())
                cells.append(cell);
            return cells;
        } else if (c == CarriageReturn) {
            // Line ends may be CR LF; a carriage return outside quotes is never data.
        } else {
            cell.append(c);
            rowHasContent = true;
        }
    }
    m_done = true;
    if (rowHasContent || !cell.isEmpty())
        cells.append(cell);
    return cells;
}

CsvRows SplitRowsAndCells(QStringView text) {
    CsvRows rows;
    if (text.isEmpty())
        return rows;
    CsvRowCursor cursor(text);
    while (!cursor.atEnd())
        rows.append(cursor.nextRow());
    return rows;
}

bool IsEmptySheetText(const QString& text) {
    return text == QStringLiteral("\n") || text == QStringLiteral("\r\n");
}
