/*
 * Writes typed sheets into one result sheet, each below the one before. write() maps a sheet's
 * columns through the layout, widens the result's columns, and cuts the rows into blocks.
 * RowPlacer decides each row's target row and drops rows past the sheet's limits. Each block goes
 * out in one step, with its number formats. writeHeader() fills row 0, and finish() widens the
 * File and Sheet columns and hands the losses to the placer.
 */
#include "join/TypedWriter.h"

#include "common/CommonRoutines.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/Logging.h"
#include "join/JoinDriver.h"

#include <algorithm>

using namespace Calc;

// With no sheet, the placer gets default limits and the writing methods do nothing.
TypedWriter::TypedWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent,
                         std::shared_ptr<Sheet> sheet, int firstRow, Lines lines,
                         std::function<bool()> stopped)
    : m_steps(steps), m_layout(layout), m_sheet(std::move(sheet)), m_lines(lines),
      m_stopped(std::move(stopped)),
      m_placer(extent, m_sheet ? LimitsOf(*m_sheet) : Sheet::Limits{}, firstRow) {}

// Each column is as wide as the widest any file gives it, so no value shows as "###"
// for a later file's wider column: widths[c] is wanted for the result's column columns[c].
void TypedWriter::widenColumns(const QList<int>& columns, const QList<int>& widths) {
    bool wider = false;
    for (qsizetype column = 0; column < columns.size(); ++column) {
        const int width = widths.value(column);
        const int to = columns[column];
        // m_widths grows to reach the highest target column, and new entries start at 0.
        if (m_widths.size() <= to)
            m_widths.resize(to + 1);
        if (width > m_widths[to]) {
            m_widths[to] = width;
            wider = true;
        }
    }
    // Only a width that grew costs a call to the office.
    if (wider)
        m_steps.step(m_lines.widths, [&] { m_sheet->setColumnWidths(m_widths); });
}

void TypedWriter::write(const QString& input, const TypedSheet& sheet) {
    if (!m_sheet)
        return;
    const TypedCells& cells = sheet.cells;
    qsizetype width = 0;
    for (const QVariantList& row : cells.rows)
        width = std::max(width, row.size());
    const QList<int> columns = m_layout.columnsOf(cells.firstRowTexts, width);
    m_layout.noteSource(m_layout.sourceName(input), sheet.name);
    widenColumns(columns, cells.columnWidths);
    const QList<NumberFormatRange> formats = PlaceFormats(cells.formats, columns);
    // Each block holds at most MaxCellsPerBlock cells, counting the leading columns. For example,
    // 8 values and 2 leading columns give MaxCellsPerBlock/10 rows per block, and never fewer than
    // 1.
    const qsizetype rowsPerBlock =
        std::max<qsizetype>(1, JoinDriver::MaxCellsPerBlock /
                                   std::max<qsizetype>(1, width + m_layout.leadingColumns()));
    const QString file = m_layout.sourceName(input);
    // With headerOnce, each sheet's row 0 is its header and is not written again.
    qsizetype from = m_layout.headerOnce() ? 1 : 0;
    while (from < cells.rows.size() && !m_stopped()) {
        const qsizetype to = std::min(cells.rows.size(), from + rowsPerBlock);
        TypedCells block;
        int firstRow = -1;
        for (qsizetype row = from; row < to; ++row) {
            QVariantList placed = m_layout.arrange(cells.rows[row], columns, file, sheet.name);
            const int at = m_placer.place(
                placed, [&] { return QStringLiteral("row %1 of %2").arg(row + 1).arg(input); });
            // A row the placer refuses is left out, and the block starts at its first placed row.
            if (at < 0)
                continue;
            if (firstRow < 0)
                firstRow = at;
            block.rows.append(std::move(placed));
        }
        block.formats = FormatsOfRows(formats, static_cast<int>(from),
                                      static_cast<int>(from + block.rows.size() - 1),
                                      m_placer.limits().columns);
        // A block whose rows were all refused writes nothing.
        if (!block.rows.isEmpty())
            m_steps.step(m_lines.rows, [&] { m_sheet->setTypedCells(firstRow, 0, block); });
        from = to;
    }
}

void TypedWriter::writeHeader(int line, const QStringList& header) {
    if (!m_sheet)
        return;
    m_placer.noteHeader(header);
    m_steps.step(line, [&] { m_sheet->setCellTexts(0, {header}); });
}

void TypedWriter::finish() {
    // The File and Sheet columns are as wide as their longest names, at the least.
    if (m_sheet)
        widenColumns({0, 1}, m_layout.sourceColumnWidths());
    // Runs even without a sheet, so the placer can still report.
    m_placer.finish(m_steps, m_lines.rows);
}
