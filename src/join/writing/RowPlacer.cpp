/*
 * Places rows into a limited sheet and keeps account of the losses and extent along the way.
 * SheetLosses gathers the rows left out or cut. ReportLosses raises each kind once through the
 * step runner. NoteCells counts a row's cells into the JoinExtent. RowPlacer's header, rewind and
 * finish keep its row, width and placed-sheet state in step with that extent.
 */
#include "writing/RowPlacer.h"

#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/Logging.h"

using namespace Calc;

// Empty rows past the sheet's last are held pending and count only once a row with cells follows.
// For example, two empty rows then a filled one add 3 to rowsLeftOut; trailing empty rows are
// never counted.
void SheetLosses::noteRowBeyond(bool empty, const std::function<QString()>& where) {
    if (firstBeyond.isEmpty())
        firstBeyond = where();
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

void ReportLosses(StepRunner& steps, ReportStep step, const Sheet::Limits& limits,
                  const SheetLosses& losses) {
    // Each nonzero count is raised as an OrrindaleError inside the step, so the step runner
    // decides how it is reported; a zero count says nothing.
    const auto report = [&](qint64 count, const QString& sentence) {
        if (count > 0)
            steps.step(step, [&] { throw OrrindaleError(sentence); });
    };
    report(losses.rowsLeftOut, QStringLiteral("A sheet holds at most %1 rows: %2 rows did not fit "
                                              "and were left out, from %3 on.")
                                   .arg(limits.rows)
                                   .arg(losses.rowsLeftOut)
                                   .arg(losses.firstBeyond));
    report(losses.cutRows, QStringLiteral("A sheet holds at most %1 columns: the cells beyond "
                                          "them were left out of %2 rows, from %3 on.")
                               .arg(limits.columns)
                               .arg(losses.cutRows)
                               .arg(losses.firstCut));
}

namespace {
void noteText(JoinExtent& extent, const QString& text) {
    if (!text.isEmpty())
        ++extent.cellsWritten;
    if (text.size() > LongCellLength)
        extent.longCells.append(text.size());
}

} // namespace

Sheet::Limits LimitsOf(Sheet& sheet) {
    // If the office cannot tell the limits, the failure is only logged and KnownLimits is used
    // instead.
    try {
        return sheet.limits();
    } catch (const OrrindaleError& e) {
        qCInfo(lcJoin) << "the sheet's limits are taken as known:" << e.description();
        return KnownLimits;
    }
}

void NoteCells(JoinExtent& extent, const QStringList& cells) {
    for (const QString& cell : cells)
        noteText(extent, cell);
}

void NoteCells(JoinExtent& extent, const QVariantList& cells) {
    for (const QVariant& cell : cells) {
        // Empty texts are not counted as cells; any other valid value counts as one cell, and
        // invalid values count as none.
        if (cell.typeId() == QMetaType::QString)
            noteText(extent, cell.toString());
        else if (cell.isValid()) // a number, never made a text only to be counted
            ++extent.cellsWritten;
    }
}

void RowPlacer::noteHeader(const QStringList& header) {
    NoteCells(m_extent, header);
    if (!header.isEmpty()) {
        // The header takes row 0, so the sheet's last row holding a cell is at least 0.
        m_lastRow = std::max(m_lastRow, 0);
        m_widest = std::max(m_widest, static_cast<int>(header.size()));
    }
}

void RowPlacer::rewind(const Mark& mark) {
    m_nextRow = mark.nextRow;
    m_lastRow = mark.lastRow;
    m_widest = mark.widest;
    m_losses = mark.losses;
    m_extent = mark.extent;
    // Keeping the last sheet only, a file taken back takes its sheets' places with it.
    m_placed.resize(m_everySheet ? std::min(m_placed.size(), mark.placedSheets) : 0);
}

void RowPlacer::finish(StepRunner& steps, ReportStep step) {
    ReportLosses(steps, step, m_limits, m_losses);
    m_extent.rowsLeftOut += m_losses.rowsLeftOut;
    m_extent.rowsCut += m_losses.cutRows;
    // Only the first loss of the whole join is kept, and rows left out are preferred over cut
    // rows.
    if (m_extent.firstLoss.isEmpty())
        m_extent.firstLoss = m_losses.rowsLeftOut > 0 ? m_losses.firstBeyond : m_losses.firstCut;
    // Counts the rows up to the last one holding a cell; with none (-1), this gives 0.
    m_extent.sheetRows.append(m_lastRow + 1);
    m_extent.sheetColumns.append(m_widest);
}
