#include "reading/CsvReader.h"

#include "reading/TextFiles.h"

namespace {
constexpr QChar Quote = QLatin1Char('"');
constexpr QChar LineFeed = QLatin1Char('\n');
constexpr QChar CarriageReturn = QLatin1Char('\r');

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

// A part of a cell's text after what it holds: a cell of one part, the most common, is
// made as large as it is, not grown as appending would grow it.
void appendPart(QString& cell, QStringView part) {
    if (cell.isEmpty())
        cell = part.toString();
    else
        cell.append(part);
}
} // namespace

QString ReadCsvExport(const QString& path) {
    QString text;
    TrailingFieldTrimmer trimmer;
    ReadTextFileSlices(path, [&](QStringView slice) { trimmer.append(slice, text); });
    text.squeeze();
    return text;
}

qsizetype CsvRowCursor::lineEndFrom(qsizetype from) const {
    while (from < m_text.size() && m_text[from] != LineFeed && m_text[from] != CarriageReturn)
        ++from;
    return from;
}

qsizetype CsvRowCursor::fieldEndFrom(qsizetype from) const {
    const QChar* text = m_text.data();
    const qsizetype size = m_text.size();
    while (from < size && text[from] != m_separator && text[from] != LineFeed &&
           text[from] != CarriageReturn)
        ++from;
    return from;
}

bool CsvRowCursor::closesBadly(qsizetype quote, qsizetype opened) const {
    const qsizetype next = quote + 1;
    if (next == m_text.size() || m_text[next] == m_separator || m_text[next] == LineFeed ||
        m_text[next] == CarriageReturn)
        return false;
    return lineEndFrom(opened) < quote; // text follows a quote that closed lines later
}

QStringList CsvRowCursor::nextRow() {
    QStringList cells;
    cells.reserve(m_widthHint);
    m_incomplete = false;
    if (m_done)
        return cells;
    const qsizetype size = m_text.size();
    const qsizetype rowStart = m_pos;
    // The row goes on past this part of the text: it is read again with more.
    const auto waitForMore = [&] {
        m_pos = rowStart;
        m_incomplete = true;
        return QStringList();
    };
    QString cell;
    bool quoted = false;
    bool fieldStart = true; // a quote opens a quoted part only here
    bool rowHasContent = false;
    qsizetype quoteOpened = 0; // where the quoted part began, and the cell before it
    qsizetype cellBeforeQuote = 0;
    while (m_pos < size) {
        if (quoted) {
            // Up to the next quote the text is the cell's as it is: taken in one piece,
            // so a long text is copied once.
            const qsizetype quote = m_text.indexOf(Quote, m_pos);
            // Whether the quote is doubled, or what follows it, is in the text to come.
            if (m_more && (quote < 0 || quote + 1 == size))
                return waitForMore();
            const bool doubled = quote >= 0 && quote + 1 < size && m_text[quote + 1] == Quote;
            if (quote < 0 || (!doubled && closesBadly(quote, quoteOpened))) {
                // Never closed, or closed lines later by a quote that a field's end does
                // not follow: the quote ends with its line, as the common readers take
                // it, instead of swallowing the lines after it into this cell.
                if (m_unclosedQuote < 0)
                    m_unclosedQuote = quoteOpened;
                cell.truncate(cellBeforeQuote);
                const qsizetype lineEnd = lineEndFrom(quoteOpened + 1);
                cell.append(m_text.sliced(quoteOpened + 1, lineEnd - quoteOpened - 1));
                m_pos = lineEnd;
                quoted = false;
                continue;
            }
            appendPart(cell, m_text.sliced(m_pos, quote - m_pos));
            m_pos = quote + 1;
            if (doubled) {
                cell.append(Quote);
                ++m_pos;
            } else {
                quoted = false;
            }
            continue;
        }
        const QChar c = m_text[m_pos++];
        if (c == m_separator) {
            cells.append(std::move(cell));
            cell = QString();
            rowHasContent = true;
            fieldStart = true;
            continue;
        }
        if (c == LineFeed || c == CarriageReturn) {
            // CR LF, LF and CR alone each end one row.
            if (c == CarriageReturn && m_more && m_pos == size)
                return waitForMore(); // its LF may open the text to come
            if (c == CarriageReturn && m_pos < size && m_text[m_pos] == LineFeed)
                ++m_pos;
            if (rowHasContent || !cell.isEmpty())
                cells.append(std::move(cell));
            m_widthHint = cells.size();
            return cells;
        }
        if (c == Quote && fieldStart) {
            quoted = true;
            quoteOpened = m_pos - 1;
            cellBeforeQuote = cell.size();
        } else {
            // Up to the field's end the text is the cell's as it is, a quote inside it
            // the field's own: taken in one piece.
            const qsizetype from = m_pos - 1;
            m_pos = fieldEndFrom(m_pos);
            appendPart(cell, m_text.sliced(from, m_pos - from));
        }
        rowHasContent = true;
        fieldStart = false;
    }
    if (m_more)
        return waitForMore();
    m_done = true;
    if (rowHasContent || !cell.isEmpty())
        cells.append(std::move(cell));
    return cells;
}

CsvRows SplitRowsAndCells(QStringView text, QChar separator) {
    CsvRows rows;
    if (text.isEmpty())
        return rows;
    CsvRowCursor cursor(text, separator);
    while (!cursor.atEnd())
        rows.append(cursor.nextRow());
    return rows;
}

bool IsEmptySheetText(const QString& text) {
    return text == QStringLiteral("\n") || text == QStringLiteral("\r\n");
}
