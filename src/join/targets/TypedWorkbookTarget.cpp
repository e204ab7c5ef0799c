#include "targets/TypedWorkbookTarget.h"

#include "calc/Calc.h"
#include "writing/TypedWriter.h"

using namespace Calc;
using namespace JoinSteps;

// Keeping the cells' types: the office copies the file's last sheet whole into the
// file's sheet (column widths and row heights too), values in place of formulas. The
// sheet was only counted when it was read, for the result's extent: its cells never
// travel through the join (but a text input's, which no office holds).
void TypedWorkbookTarget::fill(int, const QString& input, const std::shared_ptr<Sheet>& sheet,
                               const QString&, ReadAhead::Outcome& outcome) {
    const TypedReadOutcome& read = std::get<TypedReadOutcome>(outcome);
    if (read.textInput) {
        // No office holds a text input's cells to copy from: they are written here.
        TypedWriter writer(m_run.steps, m_run.layout, m_run.extent, sheet, 0,
                           TypedWriter::Steps{WorkbookWriteRows, WorkbookCopySheet},
                           m_run.stopWriting());
        for (const TypedSheet& last : read.sheets)
            writer.write(input, last);
        writer.finish();
        return;
    }
    for (const TypedSheet& last : read.sheets) {
        const Sheet::FileSheet source{FileUrl(input),
                                      last.name,
                                      read.filterName,
                                      read.filterOptions,
                                      last.content.formulaFormats,
                                      last.content.dateOrigin};
        if (!m_run.steps.step(WorkbookCopySheet, [&] { sheet->copyValuesOf(source); }))
            continue;
        JoinExtent& extent = m_run.extent;
        extent.cellsWritten += last.content.cells;
        extent.longCells += last.content.longTexts;
        extent.sheetRows.append(last.content.rows);
        extent.sheetColumns.append(last.content.columns);
    }
}
