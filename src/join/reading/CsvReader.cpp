#include "reading/CsvReader.h"

#include "common/TextFiles.h"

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

} // namespace

QString ReadCsvExport(const QString& path) {
    QString text;
    TrailingFieldTrimmer trimmer;
    ReadTextFileSlices(
        path,
        [&] {
            text.clear();
            trimmer = TrailingFieldTrimmer();
        },
        [&](QStringView slice) { trimmer.append(slice, text); });
    text.squeeze();
    return text;
}

QStringList CsvRowCursor::nextRow() {
    QStringList cells;
    if (m_done)
        return cells;
    const qsizetype size = m_text.size();
    QString cell;
    bool quoted = false;
    bool fieldStart = true; // a quote opens a quoted part only here
    bool rowHasContent = false;
    while (m_pos < size) {
        if (quoted) {
            // Up to the next quote the text is the cell's as it is: taken in one piece,
            // so a long text is copied once.
            const qsizetype quote = m_text.indexOf(Quote, m_pos);
            const qsizetype end = quote < 0 ? size : quote;
            cell.append(m_text.sliced(m_pos, end - m_pos));
            m_pos = end;
            if (m_pos == size)
                break;
            ++m_pos;
            if (m_pos < size && m_text[m_pos] == Quote) {
                cell.append(Quote);
                ++m_pos;
            } else {
                quoted = false;
            }
            continue;
        }
        const QChar c = m_text[m_pos++];
        if (c == m_separator) {
            cells.append(cell);
            cell.clear();
            rowHasContent = true;
            fieldStart = true;
            continue;
        }
        if (c == LineFeed || c == CarriageReturn) {
            // CR LF, LF and CR alone each end one row.
            if (c == CarriageReturn && m_pos < size && m_text[m_pos] == LineFeed)
                ++m_pos;
            if (rowHasContent || !cell.isEmpty())
                cells.append(cell);
            return cells;
        }
        if (c == Quote && fieldStart)
            quoted = true;
        else
            cell.append(c); // a quote inside a field is the field's own
        rowHasContent = true;
        fieldStart = false;
    }
    m_done = true;
    if (rowHasContent || !cell.isEmpty())
        cells.append(cell);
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
