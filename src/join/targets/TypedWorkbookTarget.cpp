#include "targets/TypedWorkbookTarget.h"

#include "calc/Calc.h"
#include "writing/TypedWriter.h"

using namespace Calc;
using namespace JoinSteps;

// Keeping the cells' types: the office copies the file's sheet whole into the sheet
// made for it (column widths and row heights too), values in place of formulas. The
// sheet was only counted when it was read, for the result's extent: its cells never
// travel through the join (but a text input's, which no office holds).
void TypedWorkbookTarget::fill(int, const QString& input, const std::shared_ptr<Sheet>& sheet,
                               const QString& sheetName, ReadAhead::Outcome& outcome, int taken) {
    const TypedReadOutcome& read = std::get<TypedReadOutcome>(outcome);
    const TypedSheet& last = read.sheets[taken];
    if (read.textInput) {
        // No office holds a text input's cells to copy from: they are written here.
        TypedWriter writer(m_run.steps, m_run.layout, m_run.extent, sheet, 0,
                           TypedWriter::Steps{WorkbookWriteRows, WorkbookCopySheet},
                           m_run.stopWriting());
        writer.write(input, last);
        writer.finish();
        notePlaced(writer.placedSheets(), sheetName);
        return;
    }
    // An empty sheet is left empty: there is nothing to copy.
    if (last.content.cells == 0) {
        notePlaced({PlacedSheet{input, last.name, {}}}, sheetName);
        return;
    }
    const Sheet::FileSheet source{FileUrl(input),
                                  last.name,
                                  read.filterName,
                                  read.filterOptions,
                                  last.content.formulaFormats,
                                  last.content.dateOrigin};
    if (!m_run.steps.step(WorkbookCopySheet, [&] { sheet->copyValuesOf(source); }))
        return;
    JoinExtent& extent = m_run.extent;
    extent.cellsWritten += last.content.cells;
    extent.longCells += last.content.longTexts;
    extent.sheetRows.append(last.content.rows);
    extent.sheetColumns.append(last.content.columns);
    notePlaced({PlacedSheet{input, last.name, {}, 0, last.content.rows - 1, last.content.rows}},
               sheetName);
}
