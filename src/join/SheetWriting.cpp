/*
 * Writes typed sheet data into one result sheet and keeps account of what it could not hold. A
 * TypedWriter is built once per result sheet, reading the sheet's limits then. Its write is called
 * for each input sheet in turn, writeHeader puts the shared header in row 0, and finish is called
 * last. Rows past the last row and cells past the last column are tallied in SheetLosses and only
 * reported by finish through ReportLosses. NoteCells feeds the JoinExtent counts.
 */
#include "join/SheetWriting.h"

#include "common/CommonRoutines.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/Logging.h"
#include "join/JoinDriver.h"

#include <algorithm>

using namespace Calc;

void SheetLosses::noteRowBeyond(bool empty, const std::function<QString()>& where) {
    // The place is taken from the first row past the limit, even an empty one.
    if (firstBeyond.isEmpty())
        firstBeyond = where();
    // Empty rows past the limit count as lost only once a filled row follows. For example, empty,
    // empty, filled adds 3, and trailing empty rows are never counted.
    if (empty) {
        ++emptyRowsBeyond;
    } else {
        rowsLeftOut += emptyRowsBeyond + 1;
        emptyRowsBeyond = 0;
    }
}

void SheetLosses::noteRowCut(const std::function<QString()>& where) {
    if (firstCut.isEmpty())
        firstCut = where();
    ++cutRows;
}

void ReportLosses(StepRunner& steps, int line, const Sheet::Limits& limits,
                  const SheetLosses& losses) {
    if (losses.rowsLeftOut > 0) {
        // Each loss is thrown inside its own step, so StepRunner reports it as a failed step and
        // the writing already done stands.
        steps.step(line, [&] {
            throw OrrindaleError(
                QStringLiteral("A sheet holds at most %1 rows: %2 rows did not fit and were "
                               "left out, from %3 on.")
                    .arg(limits.rows)
                    .arg(losses.rowsLeftOut)
                    .arg(losses.firstBeyond));
        });
    }
    if (losses.cutRows > 0) {
        steps.step(line, [&] {
            throw OrrindaleError(
                QStringLiteral("A sheet holds at most %1 columns: the cells beyond them were "
                               "left out of %2 rows, from %3 on.")
                    .arg(limits.columns)
                    .arg(losses.cutRows)
                    .arg(losses.firstCut));
        });
    }
}

namespace {
void noteText(JoinExtent& extent, const QString& text) {
    // Empty cells are not counted as written. Cells longer than LongCellLength are also recorded
    // by their length.
    if (!text.isEmpty())
        ++extent.cellsWritten;
    if (text.size() > JoinExtent::LongCellLength)
        extent.longCells.append(text.size());
}

} // namespace

Sheet::Limits LimitsOf(Sheet& sheet) {
    try {
        return sheet.limits();
    } catch (const OrrindaleError& e) {
        qCInfo(lcJoin) << "the sheet's limits are taken as known:" << e.description();
        return Sheet::Limits{1048576, 1024};
    }
}

void NoteCells(JoinExtent& extent, const QStringList& cells) {
    for (const QString& cell : cells)
        noteText(extent, cell);
}

void NoteCells(JoinExtent& extent, const QVariantList& cells) {
    // An invalid variant, which is an empty placed cell, converts to "" and is not counted.
    for (const QVariant& cell : cells)
        noteText(extent, cell.toString());
}

TypedWriter::TypedWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent,
                         std::shared_ptr<Sheet> sheet, int firstRow, Lines lines,
                         std::function<bool()> stopped)
    : m_steps(steps), m_layout(layout), m_extent(extent), m_sheet(std::move(sheet)), m_lines(lines),
      m_stopped(std::move(stopped)), m_limits(m_sheet ? LimitsOf(*m_sheet) : Sheet::Limits{}),
      m_nextRow(firstRow), m_lastRow(firstRow - 1) {}

void TypedWriter::setWidths(const QList<int>& columns, const TypedCells& cells) {
    // Only the first sheet written sets widths; later sheets keep them.
    m_widthsSet = true;
    // The leading columns and any result column not mapped from this sheet get width 0.
    QList<int> widths(m_layout.leadingColumns());
    for (qsizetype column = 0; column < columns.size(); ++column) {
        if (widths.size() <= columns[column])
            widths.resize(columns[column] + 1);
        widths[columns[column]] = cells.columnWidths.value(column);
    }
    m_steps.step(m_lines.widths, [&] { m_sheet->setColumnWidths(widths); });
}

void TypedWriter::write(const QString& input, const TypedSheet& sheet) {
    if (!m_sheet)
        return;
    const TypedCells& cells = sheet.cells;
    // The widest row sets the column count, since rows may be ragged.
    qsizetype width = 0;
    for (const QVariantList& row : cells.rows)
        width = std::max(width, row.size());
    const QList<int> columns = m_layout.columnsOf(cells.firstRowTexts, width);
    if (!m_widthsSet)
        setWidths(columns, cells);
    const QList<NumberFormatRange> formats = PlaceFormats(cells.formats, columns);
    // Each block holds at most MaxCellsPerBlock cells. For example, with a limit of 1000 and 6
    // columns plus 2 leading ones, a block holds 125 rows, and always at least 1.
    const qsizetype rowsPerBlock =
        std::max<qsizetype>(1, JoinDriver::MaxCellsPerBlock /
                                   std::max<qsizetype>(1, width + m_layout.leadingColumns()));
    const QString file = m_layout.sourceName(input);
    // With the header kept once, row 0 is the sheet's header: it was used for the mapping and is
    // written by writeHeader, not here.
    qsizetype from = m_layout.headerOnce() ? 1 : 0;
    while (from < cells.rows.size() && !m_stopped()) {
        const qsizetype to = std::min(cells.rows.size(), from + rowsPerBlock);
        TypedCells block;
        for (qsizetype row = from; row < to; ++row) {
            // The source rows from..to go to consecutive result rows starting at m_nextRow. Once
            // one row is past the limit, all that follow are too.
            const qint64 at = m_nextRow + (row - from);
            QVariantList placed = m_layout.arrange(cells.rows[row], columns, file, sheet.name);
            const auto where = [&] {
                return QStringLiteral("row %1 of %2").arg(row + 1).arg(input);
            };
            if (at >= m_limits.rows) {
                m_losses.noteRowBeyond(std::none_of(placed.cbegin(), placed.cend(),
                                                    [](const QVariant& c) { return c.isValid(); }),
                                       where);
                // The row is skipped and does not advance m_nextRow.
                continue;
            }
            if (placed.size() > m_limits.columns) {
                m_losses.noteRowCut(where);
                placed.resize(m_limits.columns);
            }
            NoteCells(m_extent, placed);
            m_lastRow = static_cast<int>(at);
            m_widest = std::max(m_widest, static_cast<int>(placed.size()));
            block.rows.append(std::move(placed));
        }
        // The format ranges are cut to this block's source rows and renumbered from 0, to line up
        // with the block written at m_nextRow.
        block.formats =
            FormatsOfRows(formats, static_cast<int>(from),
                          static_cast<int>(from + block.rows.size() - 1), m_limits.columns);
        // A block with every row past the limit writes nothing and leaves m_nextRow unchanged.
        if (!block.rows.isEmpty())
            m_steps.step(m_lines.rows, [&] { m_sheet->setTypedCells(m_nextRow, 0, block); });
        m_nextRow += static_cast<int>(block.rows.size());
        from = to;
    }
}

void TypedWriter::writeHeader(int line, const QStringList& header) {
    if (!m_sheet)
        return;
    NoteCells(m_extent, header);
    m_widest = std::max(m_widest, static_cast<int>(header.size()));
    // The header goes to row 0, above the rows written from firstRow on.
    m_steps.step(line, [&] { m_sheet->setCellTexts(0, {header}); });
}

void TypedWriter::finish() {
    ReportLosses(m_steps, m_lines.rows, m_limits, m_losses);
    // m_lastRow is 0-based, so adding one gives the sheet's row count.
    m_extent.sheetRows.append(m_lastRow + 1);
    m_extent.sheetColumns.append(m_widest);
}
