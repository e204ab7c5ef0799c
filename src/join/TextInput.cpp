/*
 * Looks at a CSV input before the office loads it. The file is read in 1 MiB chunks, the encoding
 * is picked from a byte order mark or from UTF-8 validity, and CsvRowCounter's state machine finds
 * the last filled row, as the import counts rows. Utf8Check and the counter both take bytes piece
 * by piece, so a chunk boundary can fall anywhere.
 */
#include "join/TextInput.h"

#include <QFile>
#include <QStringDecoder>

namespace {
// The office's names for the encodings, in its import options.
constexpr int Utf8Charset = 76;
constexpr int Utf16Charset = 65535; // the byte order mark tells which UTF-16
constexpr qint64 ChunkBytes = 1 << 20;

QString OptionsFor(int charset) {
    return QStringLiteral("44,34,%1,1,,0,false,false").arg(charset);
}

// Whether bytes are valid UTF-8, handed over piece by piece; a sequence may be cut
// between two pieces.
class Utf8Check {
public:
    void add(QByteArrayView bytes) {
        for (const char c : bytes) {
            if (!m_valid)
                return;
            const auto byte = static_cast<unsigned char>(c);
            // Every byte after a lead byte must have the form 10xxxxxx.
            if (m_pending > 0) {
                m_valid = (byte & 0xC0) == 0x80;
                --m_pending;
            } else if (byte >= 0x80) {
                m_nonAscii = true;
                // The lead bytes C2–DF, E0–EF and F0–F4 start sequences of 2, 3 and 4 bytes. Any
                // other byte of 0x80 or above makes the text invalid.
                if (byte >= 0xC2 && byte <= 0xDF)
                    m_pending = 1;
                else if (byte >= 0xE0 && byte <= 0xEF)
                    m_pending = 2;
                else if (byte >= 0xF0 && byte <= 0xF4)
                    m_pending = 3;
                else
                    m_valid = false;
            }
        }
    }
    // Valid UTF-8 that is not plain ASCII.
    bool isUtf8() const { return m_valid && m_pending == 0 && m_nonAscii; }

private:
    bool m_valid = true;
    bool m_nonAscii = false;
    int m_pending = 0;
};
} // namespace

void CsvRowCounter::add(QByteArrayView bytes) {
    for (const char c : bytes)
        addOne(c);
}

void CsvRowCounter::add(QStringView text) {
    for (const QChar c : text)
        addOne(c.unicode());
}

void CsvRowCounter::endRow() {
    // Rows are counted even when empty; m_lastFilled moves only for rows holding something.
    ++m_row;
    if (m_filled)
        m_lastFilled = m_row;
    m_filled = false;
    m_state = State::FieldStart;
}

template <typename Char> void CsvRowCounter::addOne(Char c) {
    const bool afterCr = m_afterCr;
    m_afterCr = false;
    const bool lineEnd = c == '\n' || c == '\r';
    // Inside quotes, commas and line breaks stay in the cell. A quote may end the field, or start
    // a doubled quote, as decided by the next character.
    if (m_state == State::Quoted) {
        if (c == '"')
            m_state = State::QuoteInQuoted;
        else
            m_filled = true;
        return;
    }
    if (lineEnd) {
        m_afterCr = c == '\r';
        // An LF right after a CR belongs to the same line end, so "a\r\nb" counts 2 rows.
        if (!(afterCr && c == '\n'))
            endRow();
        return;
    }
    // A comma or an empty quoted field alone does not fill a row, so a line of ",," counts as
    // empty.
    if (c == ',') {
        m_state = State::FieldStart;
    } else if (c == '"' && m_state == State::FieldStart) {
        m_state = State::Quoted;
    } else if (c == '"' && m_state == State::QuoteInQuoted) {
        m_state = State::Quoted; // a doubled quote: one quote in the cell
        m_filled = true;
    } else {
        m_state = State::Unquoted;
        m_filled = true;
    }
}

std::optional<TextInput> InspectTextInput(const QString& path) {
    if (!path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // peek does not consume, so the UTF-8 path below still reads from the first byte.
    const QByteArray head = file.peek(3);
    TextInput input;
    CsvRowCounter rows;
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF")) {
        input.importOptions = OptionsFor(Utf16Charset);
        QStringDecoder decoder(head.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                           : QStringDecoder::Utf16BE);
        // The byte order mark is skipped. The decoder keeps its state between chunks, so a
        // character cut by a chunk boundary still decodes.
        file.read(2);
        while (!file.atEnd())
            rows.add(QString(decoder.decode(file.read(ChunkBytes))));
    } else {
        Utf8Check utf8;
        while (!file.atEnd()) {
            const QByteArray chunk = file.read(ChunkBytes);
            utf8.add(chunk);
            rows.add(chunk);
        }
        // Without a UTF-8 mark or non-ASCII UTF-8, importOptions stays "", which means the
        // office's default.
        if (head.startsWith("\xEF\xBB\xBF") || utf8.isUtf8())
            input.importOptions = OptionsFor(Utf8Charset);
    }
    input.lastFilledRow = rows.lastFilledRow();
    return input;
}
