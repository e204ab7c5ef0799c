/*
 * Maps each input sheet's columns to the result's columns. With the header kept once, columns are
 * matched by their trimmed header text, and new texts are added to the right; otherwise the
 * columns keep their order after the leading ones.
 */
#include "join/SheetLayout.h"

QList<int> SheetLayout::columnsOf(const QStringList& firstRow, qsizetype width) {
    QList<int> columns;
    const int lead = leadingColumns();
    // Without a shared header, column n of every sheet goes to column lead + n.
    if (!m_headerOnce) {
        for (qsizetype column = 0; column < width; ++column)
            columns.append(static_cast<int>(lead + column));
        return columns;
    }
    QStringList seen; // this sheet's header texts so far
    // Runs over the wider of the rows and the header, so columns without a header text get the key
    // "".
    for (qsizetype column = 0; column < std::max(width, firstRow.size()); ++column) {
        const QString shown = firstRow.value(column);
        const QString key = shown.trimmed();
        // The n-th column of a text goes under the n-th result column of that text.
        const qsizetype occurrence = seen.count(key);
        seen.append(key);
        qsizetype at = -1;
        for (qsizetype i = 0, found = 0; i < m_keys.size(); ++i) {
            if (m_keys[i] == key && found++ == occurrence) {
                at = i;
                break;
            }
        }
        if (at < 0) {
            at = m_keys.size();
            m_keys.append(key);
            // The header keeps the text as shown, untrimmed, while matching uses the trimmed key.
            m_shown.append(shown);
        }
        columns.append(static_cast<int>(lead + at));
    }
    return columns;
}

QStringList SheetLayout::header() const {
    QStringList row;
    if (m_sourceColumns)
        row << QStringLiteral("File") << QStringLiteral("Sheet");
    row += m_shown;
    return row;
}
