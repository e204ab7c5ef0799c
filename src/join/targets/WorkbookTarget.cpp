#include "targets/WorkbookTarget.h"

#include "calc/Calc.h"
#include "writing/TextWriter.h"
#include "writing/TypedWriter.h"

using namespace Calc;
using namespace JoinSteps;

namespace {
constexpr const char* NoResult = "The new document could not be created.";
} // namespace

WorkbookTarget::WorkbookTarget(const TargetContext& run, bool keepTypes, int sheetNameLimit)
    : DocumentTarget(run, keepTypes), m_keepTypes(keepTypes), m_sheets(run.steps, sheetNameLimit) {}

bool WorkbookTarget::begin() {
    m_document.create(WorkbookResult);
    m_fileSheets = 0;
    return true;
}

JoinTarget::Written WorkbookTarget::write(int index, const QString& input,
                                          const QString& sheetSource, ReadAhead::Outcome read) {
    const QString sheetName = m_sheets.nameFor(sheetSource, input, m_document.get().get(), true);
    const qint64 cellsBefore = m_run.extent.cellsWritten;
    const std::shared_ptr<Sheet> sheet = newFileSheet(input, sheetName);
    if (!sheet)
        return m_fileSheets >= m_sheets.limit() ? Written::PastLastSheet : Written::Nothing;
    if (m_keepTypes)
        copyLastSheet(input, sheet, std::get<TypedReadOutcome>(read));
    else
        writeRows(index, input, sheet, sheetName, std::get<ExportOutcome>(read));
    return m_run.extent.cellsWritten > cellsBefore ? Written::Cells : Written::Nothing;
}

void WorkbookTarget::finish() {
    if (m_run.state.stopped() || m_run.state.isOfficeLost())
        return;
    m_sheets.reportPastLastSheet();
    m_document.removeDefaultSheets(); // when no file's sheet was made
}

// The sheet made for the file; nullptr when none could be made, or when the workbook
// holds no more sheets (the files past its last are told once, at the end). Rows only
// ever go into the sheet made for the file, found by its name.
std::shared_ptr<Sheet> WorkbookTarget::newFileSheet(const QString& input,
                                                    const QString& sheetName) {
    if (m_sheets.limit() <= 0) {
        try {
            m_sheets.setLimit(LimitsOf(*Need(m_document.get(), NoResult).getByIndex(0)).sheets);
        } catch (const OrrindaleError&) {
            // the office's well-known limit stands
        }
        if (m_sheets.limit() <= 0)
            m_sheets.setLimit(KnownLimits.sheets);
    }
    if (!m_sheets.roomFor(m_fileSheets, input))
        return nullptr;
    const std::shared_ptr<Document>& document = m_document.get();
    std::shared_ptr<Sheet> sheet;
    if (m_run.steps.step(WorkbookInsertSheet, [&] {
            Need(document, NoResult).insertNewByName(sheetName, m_fileSheets);
        }))
        m_run.steps.step(WorkbookFindSheet,
                         [&] { sheet = Need(document, NoResult).getByName(sheetName); });
    if (sheet && ++m_fileSheets == 1)
        m_document.removeDefaultSheets();
    return sheet;
}

// The file's sheet holds its last sheet, empty or not.
void WorkbookTarget::writeRows(int index, const QString& input, const std::shared_ptr<Sheet>& sheet,
                               const QString& sheetName, ExportOutcome& outcome) {
    SheetRows rows(sheet);
    TextWriter writer(
        m_run.steps, m_run.layout, m_run.extent, rows, {WorkbookWriteRows, LimitsOf(*sheet), 0},
        [&state = m_run.state] { return !state.running(); },
        [&](double share) { m_run.progress(index, share); });
    outcome.sheets.clear(); // they share the last sheet's text, which goes once written
    writer.write(input, {SheetText{sheetName, std::move(outcome.lastSheet.text),
                                   outcome.lastSheet.separator}});
    writer.finish();
}

// Keeping the cells' types: the office copies the file's last sheet whole into the
// file's sheet (column widths and row heights too), values in place of formulas. The
// sheet was only counted when it was read, for the result's extent: its cells never
// travel through the join (but a text input's, which no office holds).
void WorkbookTarget::copyLastSheet(const QString& input, const std::shared_ptr<Sheet>& sheet,
                                   const TypedReadOutcome& read) {
    if (read.textInput) {
        // No office holds a text input's cells to copy from: they are written here.
        TypedWriter writer(m_run.steps, m_run.layout, m_run.extent, sheet, 0,
                           TypedWriter::Lines{WorkbookWriteRows, WorkbookCopySheet},
                           [&state = m_run.state] { return !state.running(); });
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
