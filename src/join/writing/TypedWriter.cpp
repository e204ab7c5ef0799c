#include "writing/TypedWriter.h"

#include "common/CommonRoutines.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/Logging.h"

#include <algorithm>

using namespace Calc;

TypedWriter::TypedWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent,
                         std::shared_ptr<Sheet> sheet, int firstRow, Steps at,
                         std::function<bool()> stopped)
    : m_steps(steps), m_layout(layout), m_sheet(std::move(sheet)), m_at(at),
      m_stopped(std::move(stopped)),
      m_placer(extent, m_sheet ? LimitsOf(*m_sheet) : Sheet::Limits{}, firstRow) {}

// Each column is as wide as the widest any file gives it, so no value shows as "###"
// for a later file's wider column: widths[c] is wanted for the result's column columns[c].
void TypedWriter::widenColumns(const QList<int>& columns, const QList<int>& widths) {
    bool wider = false;
    for (qsizetype column = 0; column < columns.size(); ++column) {
        const int width = widths.value(column);
        const int to = columns[column];
        if (m_widths.size() <= to)
            m_widths.resize(to + 1);
        if (width > m_widths[to]) {
            m_widths[to] = width;
            wider = true;
        }
    }
    if (wider)
        m_steps.step(m_at.widths, [&] { m_sheet->setColumnWidths(m_widths); });
}

void TypedWriter::write(const QString& input, const TypedSheet& sheet) {
    qsizetype width = 0;
    for (const QVariantList& row : sheet.cells.rows)
        width = std::max(width, row.size());
    beginSheet(input, sheet.name, sheet.cells, width);
    writeBlock(sheet.cells, 0);
}

void TypedWriter::beginSheet(const QString& input, const QString& sheetName,
                             const TypedCells& first, qsizetype width) {
    m_input = input;
    m_sheetName = sheetName;
    m_placer.beginSheet(input, sheetName);
    if (!m_sheet)
        return;
    m_columns = m_layout.columnsOf(first.firstRowTexts, width);
    m_layout.noteSource(m_layout.sourceName(input), sheetName);
    widenColumns(m_columns, first.columnWidths);
}

// cells: rows of the sheet from its row sheetRow on, formats in their own rows.
void TypedWriter::writeBlock(const TypedCells& cells, qsizetype sheetRow) {
    if (!m_sheet)
        return;
    const qsizetype width = m_columns.size();
    const QList<NumberFormatRange> formats = PlaceFormats(cells.formats, m_columns);
    const qsizetype rowsPerBlock = std::max<qsizetype>(
        1, MaxCellsPerBlock / std::max<qsizetype>(1, width + m_layout.leadingColumns()));
    const QString file = m_layout.sourceName(m_input);
    // The header row, with One header, is the sheet's row 0.
    qsizetype from = m_layout.headerOnce() && sheetRow == 0 ? 1 : 0;
    while (from < cells.rows.size() && !m_stopped()) {
        const qsizetype to = std::min(cells.rows.size(), from + rowsPerBlock);
        TypedCells block;
        int firstRow = -1;
        for (qsizetype row = from; row < to; ++row) {
            QVariantList placed = m_layout.arrange(cells.rows[row], m_columns, file, m_sheetName);
            const int at = m_placer.place(placed, [&] {
                return QStringLiteral("row %1 of %2").arg(sheetRow + row + 1).arg(m_input);
            });
            if (at < 0)
                continue;
            if (firstRow < 0)
                firstRow = at;
            block.rows.append(std::move(placed));
        }
        block.formats = FormatsOfRows(formats, static_cast<int>(from),
                                      static_cast<int>(from + block.rows.size() - 1),
                                      m_placer.limits().columns);
        if (!block.rows.isEmpty()) {
            m_fileWritten = true;
            m_steps.step(m_at.rows, [&] { m_sheet->setTypedCells(firstRow, 0, block); });
        }
        from = to;
    }
}

void TypedWriter::beginFile() {
    m_filePlaced = m_placer.mark();
    m_fileLayout = m_layout.mark();
    m_fileWritten = false;
}

void TypedWriter::dropFile() {
    if (!m_filePlaced)
        return;
    const int fileRow = static_cast<int>(m_filePlaced->nextRow);
    if (m_sheet && m_fileWritten)
        m_steps.step(m_at.rows, [&] { m_sheet->removeRowsFrom(fileRow); });
    m_placer.rewind(*m_filePlaced);
    m_layout.rewind(m_fileLayout);
    m_filePlaced.reset();
}

void TypedWriter::writeHeader(ReportStep step, const QStringList& header) {
    if (!m_sheet)
        return;
    m_placer.noteHeader(header);
    m_steps.step(step, [&] { m_sheet->setCellTexts(0, {header}); });
}

void TypedWriter::finish() {
    // The File and Sheet columns are as wide as their longest names, at the least.
    if (m_sheet)
        widenColumns({0, 1}, m_layout.sourceColumnWidths());
    m_placer.finish(m_steps, m_at.rows);
}
