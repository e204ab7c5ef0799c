#include "targets/WorkbookTarget.h"

#include "calc/Calc.h"
#include "writing/TextWriter.h"
#include "writing/TypedWriter.h"

using namespace Calc;
using namespace JoinSteps;

WorkbookTarget::WorkbookTarget(const TargetContext& run,
                               std::unique_ptr<WorkbookDestination> destination, int sheetNameLimit)
    : DestinationTarget(run, std::move(destination)), m_sheets(run.steps, sheetNameLimit) {}

WorkbookTarget::~WorkbookTarget() = default;

bool WorkbookTarget::begin() {
    m_fileSheets = 0;
    m_placed.clear(); // those of a document that went with the office are gone with it
    return m_destination->begin();
}

bool WorkbookTarget::write(int index, const QString& input, const QString& sheetSource,
                           InputRead& read) {
    m_fileSheet = FileSheets{index, {}, m_run.extent, m_placed.size()};
    const QStringList taken = read.sheetsToMake();
    if (!m_destination->typed())
        read.exported().sheets.clear(); // they share the taken sheets' texts, which go once written
    for (int place = 0; place < taken.size(); ++place) {
        // Past the workbook's last sheet the files are told once, at the end.
        if (m_sheets.limit() <= 0)
            m_sheets.setLimit(m_destination->sheetLimit());
        if (!m_sheets.roomFor(m_fileSheets, input))
            return place > 0;
        const QString source = m_run.sheets.manyPerFile()
                                   ? WorkbookSheets::SheetSourceOf(sheetSource, taken[place])
                                   : sheetSource;
        const QString sheetName = m_sheets.nameFor(source, input, m_destination->nameTaken());
        if (!m_destination->addSheet(sheetName))
            break;
        ++m_fileSheets;
        m_fileSheet->names.append(sheetName);
        if (m_destination->typed())
            copyTyped(input, sheetName, read, place);
        else
            fillWithText(index, input, sheetName, read, place);
        if (m_destination->failed() || m_run.state.stopped())
            break;
    }
    return true;
}

// The sheets made for the file go again, whole: a workbook holds whole files only.
void WorkbookTarget::abandon(int index) {
    if (!m_fileSheet || m_fileSheet->index != index)
        return;
    m_destination->takeBack(m_fileSheet->names);
    m_run.extent = m_fileSheet->extentBefore;
    m_placed.resize(m_fileSheet->placedBefore);
    m_fileSheet.reset();
}

void WorkbookTarget::finish() {
    if (m_run.state.mayFinish() != RunState::Finish::Whole || m_destination->failed())
        return;
    m_sheets.reportPastLastSheet();
    m_destination->finish();
}

// The sheet holds the file's sheet taken, empty or not, as text.
void WorkbookTarget::fillWithText(int index, const QString& input, const QString& sheetName,
                                  InputRead& read, int taken) {
    TextWriter writer(m_run.steps, m_run.layout, m_run.extent, m_destination->rows(),
                      {WorkbookWriteRows, m_destination->limits(), 0}, m_run.stopWriting(),
                      [&](double share) { m_run.progress(index, share); });
    SheetText& text = read.exported().chosen[taken];
    writer.write(input, {SheetText{text.name, std::move(text.text), text.separator, text.input}});
    writer.finish();
    notePlaced(writer.placedSheets(), sheetName);
}

// Keeping the cells' types: the office copies the file's sheet whole into the sheet
// made for it (column widths and row heights too), values in place of formulas. The
// sheet was only counted when it was read, for the result's extent: its cells never
// travel through the join (but a text input's, which no office holds).
void WorkbookTarget::copyTyped(const QString& input, const QString& sheetName, InputRead& outcome,
                               int taken) {
    const TypedReadOutcome& read = outcome.typedCells();
    const TypedSheet& last = read.sheets[taken];
    const std::shared_ptr<Sheet> sheet = m_destination->officeSheet();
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

void WorkbookTarget::notePlaced(const QList<PlacedSheet>& placed, const QString& resultSheet) {
    for (PlacedSheet sheet : placed) {
        sheet.resultSheet = resultSheet;
        m_placed.append(sheet);
    }
}
