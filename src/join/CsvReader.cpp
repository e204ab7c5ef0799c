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

QString ReadTextFile(const QString& path) {
    if (!QFileInfo::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrrindaleError(
            QStringLiteral("The file %1 cannot be read: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw OrrindaleError(
            QStringLiteral("The file %1 cannot be read: %2").arg(path, file.errorString()));
    if (bytes.size() >= 2) {
        const uchar first = static_cast<uchar>(bytes[0]);
        const uchar second = static_cast<uchar>(bytes[1]);
        if (first == 0xFF && second == 0xFE)
            return decodeUtf16(bytes, false);
        if (first == 0xFE && second == 0xFF)
            return decodeUtf16(bytes, true);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return decodeWindows1252(bytes);
}

void WriteTextFile(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw OrrindaleError(
            QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw OrrindaleError(
            QStringLiteral("The file %1 cannot be written: %2").arg(path, file.errorString()));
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
