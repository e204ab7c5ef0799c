#include "writing/TextWriter.h"

#include "common/ErrorReport.h"
#include "reading/CsvReader.h"

#include <algorithm>

TextWriter::TextWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent, RowSink& sink,
                       Settings settings, std::function<bool()> stopped,
                       std::function<void(double)> progress)
    : m_steps(steps), m_layout(layout), m_sink(sink), m_settings(settings),
      m_stopped(std::move(stopped)), m_progress(std::move(progress)),
      m_placer(extent, settings.limits, settings.firstRow) {}

void TextWriter::write(const QString& input, QList<SheetText> sheets) {
    m_share = 0;
    qsizetype fileChars = 0;
    for (const SheetText& sheet : sheets)
        fileChars += sheet.text.size();
    const auto share = [&](qsizetype done) {
        return static_cast<double>(done) / static_cast<double>(std::max<qsizetype>(fileChars, 1));
    };
    qsizetype charsBefore = 0; // of the sheets before the one being written
    qint64 fileRow = 0;        // the rows of this file so far, for the reports
    const auto where = [&] { return QStringLiteral("row %1 of %2").arg(fileRow).arg(input); };
    const QString file = m_layout.sourceName(input);
    for (SheetText& sheet : sheets) {
        if (!m_layout.rearranges()) {
            CsvRowCursor cursor(sheet.text, sheet.separator);
            while (cursor.lineFollows() && !m_stopped()) {
                ++fileRow;
                QStringList cells = cursor.nextRow();
                m_share = share(charsBefore + cursor.position());
                add(std::move(cells), where);
            }
        } else {
            CsvRows rows = SplitRowsAndCells(sheet.text, sheet.separator);
            if (!rows.isEmpty() && rows.last().isEmpty())
                rows.removeLast(); // the text's last line end
            qsizetype width = 0;
            for (const QStringList& row : std::as_const(rows))
                width = std::max(width, row.size());
            const QList<int> columns = m_layout.columnsOf(rows.value(0), width);
            m_layout.noteSource(file, sheet.name);
            // A header left out is a row of the file all the same: the rows are named by
            // their place in it.
            const qint64 rowsBefore = fileRow;
            fileRow += rows.size();
            for (qsizetype row = m_layout.headerOnce() ? 1 : 0; row < rows.size() && !m_stopped();
                 ++row) {
                const auto ofFile = [&] {
                    return QStringLiteral("row %1 of %2").arg(rowsBefore + row + 1).arg(input);
                };
                m_share = share(charsBefore + sheet.text.size() * (row + 1) / rows.size());
                add(m_layout.arrange(rows[row], columns, file, sheet.name), ofFile);
            }
        }
        charsBefore += sheet.text.size();
        sheet.text = QString(); // its rows hold what is needed of it: a long text goes now
        if (m_stopped())
            return;
    }
}

void TextWriter::add(QStringList cells, const std::function<QString()>& where) {
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    const qint64 row = m_placer.nextRow();
    if (m_placer.place(cells, where) < 0)
        return;
    // A block costs memory in proportion to its rows times its widest row, and to its
    // characters: one wide row never widens thousands of others, one long text never
    // waits with thousands of others.
    const qsizetype width = std::max<qsizetype>(std::max(m_blockWidth, cells.size()), 1);
    qsizetype chars = 0;
    for (const QString& cell : std::as_const(cells))
        chars += cell.size();
    if (!m_block.isEmpty() && ((m_block.size() + 1) * width > MaxCellsPerBlock ||
                               m_blockChars + chars > MaxCharsPerBlock))
        flush();
    if (m_block.isEmpty())
        m_blockFirstRow = static_cast<int>(row);
    m_blockWidth = std::max(m_blockWidth, cells.size());
    m_blockChars += chars;
    m_block.append(std::move(cells));
}

void TextWriter::flush() {
    // Rows without cells at the end of a block hold nothing to write.
    while (!m_block.isEmpty() && m_block.last().isEmpty())
        m_block.removeLast();
    if (m_block.isEmpty())
        return;
    m_steps.step(m_settings.line, [&] { m_sink.write(m_blockFirstRow, std::move(m_block)); });
    m_block.clear();
    m_blockWidth = 0;
    m_blockChars = 0;
    m_progress(m_share);
}

void TextWriter::writeHeader(int line, QStringList header) {
    while (!header.isEmpty() && header.last().isEmpty())
        header.removeLast();
    m_placer.noteHeader(header);
    if (!header.isEmpty())
        m_steps.step(line, [&] { m_sink.write(0, {header}); });
}

void TextWriter::finish() {
    flush();
    const QList<int> widths = m_layout.sourceColumnWidths();
    if (std::any_of(widths.cbegin(), widths.cend(), [](int width) { return width > 0; }))
        m_steps.step(m_settings.line, [&] { m_sink.setColumnWidths(widths); });
    m_placer.finish(m_steps, m_settings.line);
}
