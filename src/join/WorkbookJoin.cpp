// The workbook joins: a sheet per file, named after it, holding the file's last sheet.

#include "join/JoinRun.h"

#include "calc/Calc.h"
#include "writing/TextWriter.h"
#include "resultfile/ResultFile.h"

using namespace Calc;
using namespace JoinSteps;

namespace {
constexpr const char* NoResult = "The new document could not be created.";

} // namespace

static std::shared_ptr<Sheet> insertSheet(StepRunner& steps,
                                          const std::shared_ptr<Document>& document,
                                          const QString& sheetName, int position);

void JoinRun::joinIntoWorkbook() {
    createResultDocument(WorkbookResult);
    for (int index = 1; index <= fileCount(); ++index) {
        if (!keepGoing())
            return;
        const QString input = m_paths[index - 1];
        m_steps.setSubject(input);
        const qint64 cellsBefore = m_result.extent.cellsWritten;
        joinFileIntoWorkbook(index, input);
        m_steps.setSubject(QString());
        if (stopNow())
            return;
        fileDone(index, m_result.extent.cellsWritten > cellsBefore);
        if (m_pastLastSheet.contains(index))
            notJoinedBecause(index, QStringLiteral("past the workbook's last sheet"));
        if (officeGone() && !startNewDocument(index, WorkbookExport, WorkbookResult, "sheets"))
            return;
    }
    reportPastLastSheet();
    removeDefaultSheets(); // when no file's sheet was made
}

// The same join without a result document: a sheet per file in a file the join writes
// itself, each holding the file's last sheet as it was exported. A failed write ends
// the join, since nothing can be stored then.
void JoinRun::joinIntoWorkbookFile() {
    std::unique_ptr<ResultFile> file;
    if (!m_steps.step(WorkbookResult.createDocument, [&] {
            file =
                MakeResultFile(*ResultFileFormatFor(m_resultFile), m_resultFile, m_files->folder());
        }))
        return;
    m_sheetLimit = KnownLimits.sheets;
    for (int index = 1; index <= fileCount() && keepGoing(); ++index) {
        const QString input = m_paths[index - 1];
        m_steps.setSubject(input);
        ExportOutcome outcome = exportFile(WorkbookExport, index, input);
        if (stopped())
            return;
        bool written = true;
        if (!officeGone()) {
            if (m_fileSheets >= m_sheetLimit) {
                m_pastLastSheet.append(index);
            } else {
                const QString sheetName =
                    sheetNameFor(sheetNameSource(WorkbookCheckName, input), input);
                written = m_steps.step(WorkbookInsertSheet, [&] { file->addSheet(sheetName); });
                ++m_fileSheets;
                FileSheetRows rows(*file);
                const qint64 cellsBefore = m_result.extent.cellsWritten;
                TextWriter writer(
                    m_steps, m_layout, m_result.extent, rows, {WorkbookWriteRows, KnownLimits, 0},
                    [this] { return stopNow(); },
                    [&](double share) { reportWriting(index, share); });
                if (written) {
                    writer.write(input, {SheetText{sheetName, std::move(outcome.lastSheet.text),
                                                   outcome.lastSheet.separator}});
                    writer.finish();
                    written = !rows.failed();
                }
                if (stopNow())
                    return;
                if (!written)
                    return; // the file cannot be stored: the others are not read for it
                fileDone(index, m_result.extent.cellsWritten > cellsBefore);
            }
        }
        if (m_pastLastSheet.contains(index))
            notJoinedBecause(index, QStringLiteral("past the workbook's last sheet"));
        m_steps.setSubject(QString());
        if (officeGone() && !officeBack(WorkbookExport))
            return;
    }
    if (stopNow())
        return;
    reportPastLastSheet();
    m_steps.step(WorkbookWriteRows, [&] {
        file->commit();
        m_result.fileWritten = true;
    });
}

// Said once, after the join: which files did not fit, and why.
void JoinRun::reportPastLastSheet() {
    if (!m_pastLastSheet.isEmpty()) {
        m_steps.setSubject(QString());
        m_steps.step(WorkbookInsertSheet, [&] {
            throw OrrindaleError(
                QStringLiteral("A workbook holds at most %1 sheets: the %2 files from %3 on did "
                               "not fit and were left out.")
                    .arg(m_sheetLimit)
                    .arg(m_pastLastSheet.size())
                    .arg(m_paths[m_pastLastSheet.first() - 1]));
        });
    }
}

// The new document's own sheets go once a file's sheet stands beside them (a document
// keeps one sheet at least): each file's sheet is one a workbook can hold.
void JoinRun::removeDefaultSheets() {
    for (int index = 0; index < m_defaultSheets.size(); ++index)
        removeDefaultSheet(WorkbookRemoveDefault[std::min(index, 2)], index);
    m_defaultSheets.clear();
}

// The sheet made for file `index`; nullptr when none could be made, or when the
// workbook holds no more sheets (the files past its last are told once, at the end).
std::shared_ptr<Sheet> JoinRun::newFileSheet(int index, const QString& sheetName) {
    if (m_sheetLimit <= 0) {
        try {
            m_sheetLimit = LimitsOf(*Need(m_result.document, NoResult).getByIndex(0)).sheets;
        } catch (const OrrindaleError&) {
            // the office's well-known limit stands
        }
        if (m_sheetLimit <= 0)
            m_sheetLimit = KnownLimits.sheets;
    }
    if (m_fileSheets >= m_sheetLimit) {
        m_pastLastSheet.append(index);
        return nullptr;
    }
    std::shared_ptr<Sheet> sheet = insertSheet(m_steps, m_result.document, sheetName, m_fileSheets);
    if (!sheet)
        return nullptr;
    if (++m_fileSheets == 1)
        removeDefaultSheets();
    return sheet;
}

// A new sheet for a file, after the sheets of the files before it (the list's order is
// the join's order), at `position`; nullptr when it could not be made. Rows only ever
// go into the sheet made for the file, found by its name.
static std::shared_ptr<Sheet> insertSheet(StepRunner& steps,
                                          const std::shared_ptr<Document>& document,
                                          const QString& sheetName, int position) {
    std::shared_ptr<Sheet> sheet;
    if (steps.step(WorkbookInsertSheet,
                   [&] { Need(document, NoResult).insertNewByName(sheetName, position); }))
        steps.step(WorkbookFindSheet,
                   [&] { sheet = Need(document, NoResult).getByName(sheetName); });
    return sheet;
}

void JoinRun::joinFileIntoWorkbook(int index, const QString& input) {
    if (m_options.keepTypes) {
        copyLastSheetIntoWorkbook(index, input);
        return;
    }
    // The file's sheet holds its last sheet, empty or not.
    ExportOutcome outcome = exportFile(WorkbookExport, index, input);
    if (officeGone() || stopped())
        return;
    const QString sheetName = sheetNameFor(sheetNameSource(WorkbookCheckName, input), input);
    const std::shared_ptr<Sheet> sheet = newFileSheet(index, sheetName);
    if (!sheet)
        return;
    SheetRows rows(sheet);
    TextWriter writer(
        m_steps, m_layout, m_result.extent, rows, {WorkbookWriteRows, LimitsOf(*sheet), 0},
        [this] { return stopNow() || m_steps.officeLost(); },
        [&](double share) { reportWriting(index, share); });
    outcome.sheets.clear(); // they share the last sheet's text, which goes once written
    writer.write(input, {SheetText{sheetName, std::move(outcome.lastSheet.text),
                                   outcome.lastSheet.separator}});
    writer.finish();
}

// Keeping the cells' types: the office copies the file's last sheet whole into the
// file's sheet (column widths and row heights too), values in place of formulas.
// The sheet was only counted when it was read, for the result's extent: its cells
// never travel through the join (but a text input's, which no office holds).
void JoinRun::copyLastSheetIntoWorkbook(int index, const QString& input) {
    const TypedReadOutcome read = readTyped(WorkbookExport, index, SheetChoice::LastCounted);
    if (officeGone() || stopped())
        return;
    const QString sheetName = sheetNameFor(sheetNameSource(WorkbookCheckName, input), input);
    const std::shared_ptr<Sheet> sheet = newFileSheet(index, sheetName);
    if (!sheet)
        return;
    if (read.textInput) {
        // No office holds a text input's cells to copy from: they are written here.
        TypedWriter writer(m_steps, m_layout, m_result.extent, sheet, 0,
                           TypedWriter::Lines{WorkbookWriteRows, WorkbookCopySheet},
                           [this] { return stopNow() || m_steps.officeLost(); });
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
        if (!m_steps.step(WorkbookCopySheet, [&] { sheet->copyValuesOf(source); }))
            continue;
        JoinExtent& extent = m_result.extent;
        extent.cellsWritten += last.content.cells;
        extent.longCells += last.content.longTexts;
        extent.sheetRows.append(last.content.rows);
        extent.sheetColumns.append(last.content.columns);
    }
}
