#include "targets/WorkbookTarget.h"

#include "calc/Calc.h"
#include "writing/TextWriter.h"

using namespace Calc;
using namespace JoinSteps;

WorkbookTarget::WorkbookTarget(const TargetContext& run, Calc::Office& office, int sheetNameLimit,
                               bool withoutUndo)
    : DocumentTarget(run, office, withoutUndo), m_sheets(run.steps, sheetNameLimit) {}

bool WorkbookTarget::begin() {
    m_document.create(WorkbookResult);
    m_fileSheets = 0;
    return true;
}

JoinTarget::Written WorkbookTarget::write(int index, const QString& input,
                                          const QString& sheetSource, ReadAhead::Outcome read) {
    const QString sheetName = m_sheets.nameFor(sheetSource, input, [this](const QString& name) {
        return SheetNameTaken(m_document.need(), name);
    });
    const qint64 cellsBefore = m_run.extent.cellsWritten;
    const JoinExtent extentBefore = m_run.extent;
    const std::shared_ptr<Sheet> sheet = newFileSheet(input, sheetName);
    if (!sheet)
        return m_fileSheets >= m_sheets.limit() ? Written::PastLastSheet : Written::Nothing;
    m_fileSheet = FileSheet{index, sheetName, extentBefore};
    fill(index, input, sheet, sheetName, read);
    return m_run.extent.cellsWritten > cellsBefore ? Written::Cells : Written::Nothing;
}

// The sheet made for the file goes again, whole: a workbook holds whole files only.
void WorkbookTarget::abandon(int index) {
    if (!m_fileSheet || m_fileSheet->index != index)
        return;
    // A document keeps one sheet at least: the first file's is emptied instead.
    if (m_fileSheets == 1)
        m_run.steps.step(WorkbookInsertSheet, [&] {
            m_document.need().getByName(m_fileSheet->name)->removeRowsFrom(0);
        });
    else if (m_run.steps.step(WorkbookInsertSheet,
                              [&] { m_document.need().removeByName(m_fileSheet->name); }))
        --m_fileSheets;
    m_run.extent = m_fileSheet->extentBefore;
    m_fileSheet.reset();
}

void WorkbookTarget::finish() {
    if (m_run.state.mayFinish() != RunState::Finish::Whole)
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
            m_sheets.setLimit(LimitsOf(*m_document.need().getByIndex(0)).sheets);
        } catch (const OrrindaleError&) {
            // the office's well-known limit stands
        }
        if (m_sheets.limit() <= 0)
            m_sheets.setLimit(KnownLimits.sheets);
    }
    if (!m_sheets.roomFor(m_fileSheets, input))
        return nullptr;
    std::shared_ptr<Sheet> sheet;
    if (m_run.steps.step(WorkbookInsertSheet,
                         [&] { m_document.need().insertNewByName(sheetName, m_fileSheets); }))
        m_run.steps.step(WorkbookFindSheet,
                         [&] { sheet = m_document.need().getByName(sheetName); });
    if (sheet && ++m_fileSheets == 1)
        m_document.removeDefaultSheets();
    return sheet;
}

// The file's sheet holds its last sheet, empty or not.
void WorkbookTarget::fill(int index, const QString& input, const std::shared_ptr<Sheet>& sheet,
                          const QString& sheetName, ReadAhead::Outcome& read) {
    ExportOutcome& outcome = std::get<ExportOutcome>(read);
    SheetRows rows(sheet);
    TextWriter writer(m_run.steps, m_run.layout, m_run.extent, rows,
                      {WorkbookWriteRows, LimitsOf(*sheet), 0}, m_run.stopWriting(),
                      [&](double share) { m_run.progress(index, share); });
    outcome.sheets.clear(); // they share the last sheet's text, which goes once written
    writer.write(input, {SheetText{sheetName, std::move(outcome.lastSheet.text),
                                   outcome.lastSheet.separator, outcome.lastSheet.input}});
    writer.finish();
}
