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
    m_placed.clear(); // those of a document that went with the office are gone with it
    return true;
}

QStringList SheetsToMake(ReadAhead::Outcome& read) {
    QStringList names;
    if (auto* exported = std::get_if<ExportOutcome>(&read)) {
        if (exported->sheetNames.isEmpty() && exported->chosen.isEmpty())
            exported->chosen.append(SheetText{});
        for (const SheetText& sheet : std::as_const(exported->chosen))
            names.append(sheet.name);
        return names;
    }
    auto& typed = std::get<TypedReadOutcome>(read);
    if (typed.sheetNames.isEmpty() && typed.sheets.isEmpty())
        typed.sheets.append(TypedSheet{});
    for (const TypedSheet& sheet : std::as_const(typed.sheets))
        names.append(sheet.name);
    return names;
}

JoinTarget::Written WorkbookTarget::write(int index, const QString& input,
                                          const QString& sheetSource, ReadAhead::Outcome read) {
    const qint64 cellsBefore = m_run.extent.cellsWritten;
    m_fileSheet = FileSheets{index, {}, m_run.extent, m_placed.size()};
    const QStringList taken = SheetsToMake(read);
    for (int place = 0; place < taken.size(); ++place) {
        const QString source = m_run.sheets.manyPerFile()
                                   ? WorkbookSheets::SheetSourceOf(sheetSource, taken[place])
                                   : sheetSource;
        const QString sheetName = m_sheets.nameFor(source, input, [this](const QString& name) {
            return SheetNameTaken(m_document.need(), name);
        });
        const std::shared_ptr<Sheet> sheet = newFileSheet(input, sheetName);
        if (!sheet) {
            if (m_fileSheets >= m_sheets.limit() && m_fileSheet->names.isEmpty())
                return Written::PastLastSheet;
            break;
        }
        m_fileSheet->names.append(sheetName);
        fill(index, input, sheet, sheetName, read, place);
        if (m_run.state.stopped())
            break;
    }
    return m_run.extent.cellsWritten > cellsBefore ? Written::Cells : Written::Nothing;
}

// The sheets made for the file go again, whole: a workbook holds whole files only.
void WorkbookTarget::abandon(int index) {
    if (!m_fileSheet || m_fileSheet->index != index)
        return;
    const QStringList names = m_fileSheet->names;
    for (qsizetype place = names.size() - 1; place >= 0; --place) {
        // A document keeps one sheet at least: the first file's first is emptied instead.
        if (m_fileSheets == 1)
            m_run.steps.step(WorkbookInsertSheet,
                             [&] { m_document.need().getByName(names[place])->removeRowsFrom(0); });
        else if (m_run.steps.step(WorkbookInsertSheet,
                                  [&] { m_document.need().removeByName(names[place]); }))
            --m_fileSheets;
    }
    m_run.extent = m_fileSheet->extentBefore;
    m_placed.resize(m_fileSheet->placedBefore);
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

// The sheet holds the file's sheet taken, empty or not.
void WorkbookTarget::fill(int index, const QString& input, const std::shared_ptr<Sheet>& sheet,
                          const QString& sheetName, ReadAhead::Outcome& read, int taken) {
    ExportOutcome& outcome = std::get<ExportOutcome>(read);
    SheetRows rows(sheet);
    TextWriter writer(m_run.steps, m_run.layout, m_run.extent, rows,
                      {WorkbookWriteRows, LimitsOf(*sheet), 0}, m_run.stopWriting(),
                      [&](double share) { m_run.progress(index, share); });
    outcome.sheets.clear(); // they share the taken sheets' texts, which go once written
    SheetText& text = outcome.chosen[taken];
    writer.write(input, {SheetText{text.name, std::move(text.text), text.separator, text.input}});
    writer.finish();
    notePlaced(writer.placedSheets(), sheetName);
}

void WorkbookTarget::notePlaced(const QList<PlacedSheet>& placed, const QString& resultSheet) {
    for (PlacedSheet sheet : placed) {
        sheet.resultSheet = resultSheet;
        m_placed.append(sheet);
    }
}
