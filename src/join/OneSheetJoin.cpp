// The one-sheet joins: every sheet of every file, each file's rows below the previous
// file's, written as soon as the file is read while readers read the files after it.

#include "join/JoinRun.h"

#include "calc/Calc.h"
#include "writing/CsvResult.h"
#include "writing/TextWriter.h"
#include "reading/TypedRead.h"
#include "resultfile/ResultFile.h"

#include <limits>

using namespace Calc;
using namespace JoinSteps;

namespace {
// A text writer and the sheet it writes into.
struct SheetWriter {
    SheetWriter(StepRunner& steps, SheetLayout& layout, JoinExtent& extent,
                std::shared_ptr<Sheet> sheet, const std::function<bool()>& stopWriting,
                const std::function<void(double)>& progress)
        : rows(sheet), writer(steps, layout, extent, rows,
                              {OneSheetWriteRows, LimitsOf(*sheet), layout.headerOnce() ? 1 : 0},
                              stopWriting, progress) {}
    SheetRows rows;
    TextWriter writer;
};
} // namespace

void JoinRun::joinIntoOneSheet() {
    int current = 1; // the file whose rows are being written
    const auto stopWriting = [this] { return stopNow() || m_steps.officeLost(); };
    const auto progress = [&](double share) { reportWriting(current, share); };
    createResultDocument(OneSheetResult);
    const auto newWriter = [&]() -> std::unique_ptr<SheetWriter> {
        std::shared_ptr<Sheet> sheet = firstSheet();
        if (!sheet)
            return nullptr;
        return std::make_unique<SheetWriter>(m_steps, m_layout, m_result.extent, sheet, stopWriting,
                                             progress);
    };
    std::unique_ptr<SheetWriter> target = newWriter();
    for (int index = 1; index <= fileCount() && keepGoing(); ++index) {
        current = index;
        const QString input = m_paths[index - 1];
        m_steps.setSubject(input);
        ExportOutcome outcome = exportFile(OneSheetExport, index, input);
        if (stopped())
            break;
        // Only its report is wanted: the one sheet is not named after a file.
        sheetNameSource(OneSheetCheckName, input);
        const bool contributed = !outcome.sheets.isEmpty();
        if (target && !officeGone())
            target->writer.write(input, std::move(outcome.sheets));
        if (stopNow())
            break; // the file's rows are not all written
        fileDone(index, contributed);
        m_steps.setSubject(QString());
        if (officeGone()) {
            if (!startNewDocument(index, OneSheetExport, OneSheetResult, "rows"))
                return;
            target = newWriter();
        }
    }
    if (!target || officeGone())
        return;
    // Stopped or not, the rows read so far are written whole, under their header.
    target->writer.flush();
    if (m_layout.headerOnce())
        target->writer.writeHeader(OneSheetWriteHeader, m_layout.header());
    if (stopNow())
        return;
    target->writer.finish();
    removeOtherDefaultSheets();
}

// The same join without a result document: the rows go into a file the join writes
// itself, a CSV file or a spreadsheet file of one sheet, named as the office names a
// new document's first sheet.
void JoinRun::joinIntoResultFile() {
    static const QString OneSheetName = QStringLiteral("Sheet1");
    int current = 1;
    const auto stopWriting = [this] { return stopNow(); };
    const auto progress = [&](double share) { reportWriting(current, share); };
    const std::optional<ResultFileFormat> format = ResultFileFormatFor(m_resultFile);
    CsvResult csv(m_files->csvRowsPath());
    // A spreadsheet file takes the rows as they come, unless a header is to go above
    // them once every file is read: then they wait on disk (as a CSV file's always do).
    std::unique_ptr<ResultFile> file;
    std::optional<FileSheetRows> fileRows;
    if (format && !m_layout.headerOnce()) {
        if (!m_steps.step(OneSheetWriteRows, [&] {
                file = MakeResultFile(*format, m_resultFile, m_files->folder());
                file->addSheet(OneSheetName);
            }))
            return; // reported: nothing can be stored
        fileRows.emplace(*file);
    }
    RowSink& rows = fileRows ? static_cast<RowSink&>(*fileRows) : csv;
    const auto failed = [&] { return csv.failed() || (fileRows && fileRows->failed()); };
    std::optional<TextWriter> writer;
    for (int index = 1; index <= fileCount() && keepGoing(); ++index) {
        current = index;
        const QString input = m_paths[index - 1];
        m_steps.setSubject(input);
        ExportOutcome outcome = exportFile(OneSheetExport, index, input);
        if (stopped())
            return;
        sheetNameSource(OneSheetCheckName, input);
        if (!writer && !outcome.sheets.isEmpty()) {
            // A CSV file holds every row and every field: nothing is cut to a sheet's
            // size. A spreadsheet file holds what a sheet of the office holds.
            constexpr Sheet::Limits unlimited{std::numeric_limits<int>::max(),
                                              std::numeric_limits<int>::max()};
            writer.emplace(m_steps, m_layout, m_result.extent, rows,
                           TextWriter::Settings{OneSheetWriteRows, format ? KnownLimits : unlimited,
                                                m_layout.headerOnce() ? 1 : 0},
                           stopWriting, progress);
        }
        const bool contributed = !outcome.sheets.isEmpty();
        if (writer)
            writer->write(input, std::move(outcome.sheets));
        if (stopNow() || failed())
            return; // nothing could be stored: the other files are not read for it
        fileDone(index, contributed);
        m_steps.setSubject(QString());
        if (officeGone() && !officeBack(OneSheetExport))
            return;
    }
    if (stopNow())
        return;
    if (!writer) {
        m_result.fileWritten = true; // as whole as it can be: no input gave a cell
        return;
    }
    if (m_layout.headerOnce())
        writer->writeHeader(OneSheetWriteHeader, m_layout.header());
    writer->finish();
    if (failed())
        return;
    m_steps.step(OneSheetWriteRows, [&] {
        if (file) {
            file->commit();
            m_result.fileWritten = true;
            return;
        }
        if (format)
            csv.finishInto(*MakeResultFile(*format, m_resultFile, m_files->folder()), OneSheetName);
        else
            csv.finish(m_resultFile);
        m_result.fileWritten = !csv.failed();
    });
}

// Keeping the cells' types, each file is read as the office holds it and written
// at once below the rows before it, with its number formats.
void JoinRun::joinTypedIntoOneSheet() {
    createResultDocument(OneSheetResult);
    std::unique_ptr<TypedWriter> writer = firstSheetWriter();
    for (int index = 1; index <= fileCount() && keepGoing(); ++index) {
        const QString input = m_paths[index - 1];
        m_steps.setSubject(input);
        // Read here, a sheet goes to the result a block of rows at a time as it is read,
        // whatever its size; a reader hands over its sheets whole.
        bool contributed = false;
        const auto writeBlock = [&](const QString& sheetName, const Calc::TypedCells& block,
                                    qsizetype sheetRow, qsizetype width) {
            if (officeGone())
                return;
            if (sheetRow == 0)
                writer->beginSheet(input, sheetName, block, width);
            contributed = contributed || !block.rows.isEmpty();
            writer->writeBlock(block, sheetRow);
        };
        const TypedReadOutcome read =
            readTyped(OneSheetExport, index, SheetChoice::Every, writeBlock);
        if (stopNow())
            break;
        sheetNameSource(OneSheetCheckName, input);
        for (const TypedSheet& sheet : read.sheets) {
            contributed = contributed || !sheet.cells.rows.isEmpty();
            if (!officeGone())
                writer->write(input, sheet);
        }
        fileDone(index, contributed);
        m_steps.setSubject(QString());
        if (officeGone()) {
            if (!startNewDocument(index, OneSheetExport, OneSheetResult, "rows"))
                return;
            writer = firstSheetWriter();
        }
    }
    if (officeLostForGood())
        return;
    // Stopped or not, the rows written so far stand under their header.
    if (m_layout.headerOnce() && !officeGone())
        writer->writeHeader(OneSheetWriteHeader, m_layout.header());
    if (stopNow())
        return;
    writer->finish();
    removeOtherDefaultSheets();
}

// The first sheet of a new result document, below the header row when there is one.
std::unique_ptr<TypedWriter> JoinRun::firstSheetWriter() {
    return std::make_unique<TypedWriter>(
        m_steps, m_layout, m_result.extent, firstSheet(), m_layout.headerOnce() ? 1 : 0,
        TypedWriter::Lines{OneSheetWriteRows, OneSheetColumnWidths},
        [this] { return stopNow() || m_steps.officeLost(); });
}
