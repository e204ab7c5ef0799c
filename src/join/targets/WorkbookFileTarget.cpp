/*
 * Writes a workbook file the join makes itself, with one sheet per chosen sheet of each input.
 * begin makes the file and sets the sheet limit. write names, adds and fills each sheet through
 * its own FileSheetRows and TextWriter, collecting the placed sheets. finish reports the files
 * past the last sheet, and commits only a whole run that has not failed.
 */
#include "targets/WorkbookFileTarget.h"

#include "targets/WorkbookTarget.h"

#include "calc/Calc.h"
#include "reading/IntermediateFiles.h"
#include "resultfile/ResultFile.h"
#include "writing/TextWriter.h"

using namespace JoinSteps;

WorkbookFileTarget::WorkbookFileTarget(const TargetContext& run, const IntermediateFiles& files,
                                       const QString& path, ResultFileFormat format,
                                       int sheetNameLimit)
    : m_run(run), m_files(files), m_path(path), m_format(format),
      m_sheets(run.steps, sheetNameLimit) {}

WorkbookFileTarget::~WorkbookFileTarget() = default;

bool WorkbookFileTarget::begin() {
    m_sheets.setLimit(KnownLimits.sheets);
    return m_run.steps.step(WorkbookResult.createDocument,
                            [&] { m_file = MakeResultFile(m_format, m_path, m_files.folder()); });
}

JoinTarget::Written WorkbookFileTarget::write(int index, const QString& input,
                                              const QString& sheetSource, ReadAhead::Outcome read) {
    SheetsToMake(read);
    ExportOutcome& outcome = std::get<ExportOutcome>(read);
    outcome.sheets.clear(); // they share the taken sheets' texts, which go once written
    const qint64 cellsBefore = m_run.extent.cellsWritten;
    for (qsizetype place = 0; place < outcome.chosen.size(); ++place) {
        // m_fileSheets counts every sheet tried across all inputs. At the limit, a first sheet
        // gives PastLastSheet, and a later one gives Cells for the sheets already written.
        if (!m_sheets.roomFor(m_fileSheets, input))
            return place == 0 ? Written::PastLastSheet : Written::Cells;
        SheetText& taken = outcome.chosen[place];
        // With many sheets per file, the source takes the sheet's name too: for example, a.csv and
        // Sheet2 give the source a Sheet2.csv.
        const QString sheetName = m_sheets.nameFor(
            m_run.sheets.manyPerFile() ? WorkbookSheets::SheetSourceOf(sheetSource, taken.name)
                                       : sheetSource,
            input);
        const bool added =
            m_run.steps.step(WorkbookInsertSheet, [&] { m_file->addSheet(sheetName); });
        ++m_fileSheets;
        if (!added) {
            m_failed = true;
            return Written::Nothing;
        }
        // Each sheet gets its own rows and writer, with no header row, so nothing carries over
        // from one sheet to the next.
        FileSheetRows rows(*m_file);
        TextWriter writer(m_run.steps, m_run.layout, m_run.extent, rows,
                          {WorkbookWriteRows, KnownLimits, 0}, m_run.stopWriting(),
                          [&](double share) { m_run.progress(index, share); });
        writer.write(input,
                     {SheetText{taken.name, std::move(taken.text), taken.separator, taken.input}});
        writer.finish();
        for (PlacedSheet placed : writer.placedSheets()) {
            placed.resultSheet = sheetName;
            m_placed.append(placed);
        }
        m_failed = rows.failed();
        // A failed write or a stop ends the loop, leaving the input's later sheets unwritten.
        if (m_failed || m_run.state.stopped())
            break;
    }
    return m_run.extent.cellsWritten > cellsBefore ? Written::Cells : Written::Nothing;
}

void WorkbookFileTarget::finish() {
    if (m_run.state.mayFinish() != RunState::Finish::Whole || m_failed)
        return;
    m_sheets.reportPastLastSheet();
    m_run.steps.step(WorkbookWriteRows, [&] {
        m_file->commit();
        m_written = true;
    });
    if (m_written)
        ReportLeftOutCharacters(m_run.steps, WorkbookWriteRows, m_format, *m_file);
}
