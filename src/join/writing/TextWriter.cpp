#include "writing/TextWriter.h"

#include "common/ErrorReport.h"
#include "reading/CsvReader.h"
#include "reading/TextInput.h"

#include <optional>

#include <algorithm>

TextWriter::TextWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent, RowSink& sink,
                       Settings settings, std::function<bool()> stopped,
                       std::function<void(double)> progress)
    : SheetWriter(steps, layout, extent, settings.limits, settings.firstRow,
                  settings.everySheetPlaced),
      m_sink(sink), m_settings(settings), m_stopped(std::move(stopped)),
      m_progress(std::move(progress)) {}

namespace {
// A sheet's rows one after another: cut from its text, or read from a text input's
// file as they are written.
class SheetRowSource {
public:
    explicit SheetRowSource(const SheetText& sheet)
        : m_cursor(sheet.text, sheet.separator), m_size(sheet.text.size()) {
        if (sheet.input)
            m_file.emplace(*sheet.input);
    }
    bool rowFollows() { return m_file ? m_file->rowFollows() : m_cursor.lineFollows(); }
    QStringList next() { return m_file ? m_file->next() : m_cursor.nextRow(); }
    // The share of the sheet read, 0..1.
    double share() const {
        return m_file ? m_file->share()
                      : static_cast<double>(m_cursor.position()) /
                            static_cast<double>(std::max<qsizetype>(m_size, 1));
    }
    QStringList notes() const { return m_file ? m_file->notes() : QStringList(); }

private:
    CsvRowCursor m_cursor;
    qsizetype m_size;
    std::optional<TextInputRows> m_file;
};

// How much of a file's work a sheet is: its text, or its file's bytes.
qint64 weightOf(const SheetText& sheet) {
    return sheet.input ? sheet.input->bytes : sheet.text.size();
}
} // namespace

void TextWriter::write(const QString& input, QList<SheetText> sheets) {
    beginFile();
    writeSheets(input, std::move(sheets));
}

void TextWriter::writeFile(const QString& input, InputRead& read) {
    writeSheets(input, std::move(read.exported().sheets));
}

void TextWriter::writeSheets(const QString& input, QList<SheetText> sheets) {
    m_share = 0;
    qint64 fileWeight = 0;
    for (const SheetText& sheet : sheets)
        fileWeight += weightOf(sheet);
    qint64 weightBefore = 0; // of the sheets before the one being written
    qint64 fileRow = 0;      // the rows of this file so far, for the reports
    const auto where = [&] { return QStringLiteral("row %1 of %2").arg(fileRow).arg(input); };
    // Only the File column names it: a join without one does not look its name up.
    const QString file = m_layout.leadingColumns() > 0 ? m_layout.sourceName(input) : QString();
    for (SheetText& sheet : sheets) {
        const qint64 weight = weightOf(sheet);
        try {
            SheetRowSource rows(sheet);
            const auto share = [&] {
                return (static_cast<double>(weightBefore) +
                        rows.share() * static_cast<double>(weight)) /
                       static_cast<double>(std::max<qint64>(fileWeight, 1));
            };
            m_placer.beginSheet(input, sheet.name);
            if (m_layout.rearranges())
                m_layout.noteSource(file, sheet.name);
            QStringList firstRow; // the sheet's header, with one header
            QList<int> columns;
            for (qint64 row = 0; rows.rowFollows() && !m_stopped(); ++row) {
                QStringList cells = rows.next();
                ++fileRow;
                m_share = share();
                if (!m_layout.rearranges()) {
                    add(std::move(cells), where);
                    continue;
                }
                // A sheet's columns go where its first row says; a row wider than any
                // before it adds its columns when it comes.
                if (row == 0)
                    firstRow = cells;
                if (row == 0 && m_layout.headerOnce())
                    m_placer.noteSheetHeader(firstRow);
                if (row == 0 || cells.size() > columns.size())
                    columns = m_layout.columnsOf(firstRow, std::max(cells.size(), columns.size()));
                if (row > 0 || !m_layout.headerOnce())
                    add(m_layout.arrange(std::move(cells), columns, file, sheet.name), where);
            }
            for (const QString& note : rows.notes())
                m_steps.step(m_settings.step, [&] { throw OrrindaleError(note); });
        } catch (const OrrindaleError& e) {
            // The text input could not be read on: what it gave so far stays, and why it
            // ended is said.
            const QString said = e.description();
            m_steps.step(m_settings.step, [&] { throw OrrindaleError(said); });
        }
        weightBefore += weight;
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

void TextWriter::takeBackFrom(qint64 fileRow, bool handedOver) {
    // The block's rows before the file's first stay to be written.
    if (!m_block.isEmpty()) {
        m_block.resize(std::clamp<qint64>(fileRow - m_blockFirstRow, 0, m_block.size()));
        m_blockWidth = 0;
        m_blockChars = 0;
        for (const QStringList& row : std::as_const(m_block)) {
            m_blockWidth = std::max(m_blockWidth, row.size());
            for (const QString& cell : row)
                m_blockChars += cell.size();
        }
    }
    if (handedOver)
        m_steps.step(m_settings.step, [&] { m_sink.dropRowsFrom(static_cast<int>(fileRow)); });
}

void TextWriter::flush() {
    // Rows without cells at the end of a block hold nothing to write.
    while (!m_block.isEmpty() && m_block.last().isEmpty())
        m_block.removeLast();
    if (m_block.isEmpty())
        return;
    handingOver(m_blockFirstRow + m_block.size() - 1);
    m_steps.step(m_settings.step, [&] { m_sink.write(m_blockFirstRow, std::move(m_block)); });
    m_block.clear();
    m_blockWidth = 0;
    m_blockChars = 0;
    m_progress(m_share);
}

void TextWriter::writeHeader(ReportStep step, QStringList header) {
    while (!header.isEmpty() && header.last().isEmpty())
        header.removeLast();
    m_placer.noteHeader(header);
    if (!header.isEmpty())
        m_steps.step(step, [&] { m_sink.write(0, {header}); });
}

void TextWriter::finish() {
    flush();
    const QList<int> widths = m_layout.sourceColumnWidths();
    if (std::any_of(widths.cbegin(), widths.cend(), [](int width) { return width > 0; }))
        m_steps.step(m_settings.step, [&] { m_sink.setColumnWidths(widths); });
    m_placer.finish(m_steps, m_settings.step);
}
