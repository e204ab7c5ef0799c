#include "join/JoinDriver.h"

#include "common/CommonRoutines.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/Logging.h"
#include "common/PrivateFolder.h"
#include "common/Prompts.h"
#include "common/TextFiles.h"
#include "join/Calc.h"
#include "join/CsvReader.h"
#include "join/IntermediateFiles.h"
#include "join/ReadAhead.h"
#include "join/SheetExport.h"
#include "join/SheetLayout.h"
#include "join/SheetWriting.h"
#include "join/TypedRead.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <optional>

using namespace Calc;
using namespace JoinSteps;

namespace {
constexpr const char* NoResult = "The new document could not be created.";
constexpr const char* NoSheet = "There is no sheet to write into.";
// How long the join waits for an office that went away to be back.
constexpr int OfficeReturnMs = 60000;

// The rows one file adds to a text that holds several files one after the other.
struct RowSource {
    QString path;
    qint64 rows = 0;
};

// While a join runs: its running flag is set and the office watches its stop flag,
// however the join ends.
class RunningScope {
public:
    RunningScope(std::atomic_bool& running, Office& office, StopFlag& stop)
        : m_running(running), m_office(office), m_stop(stop) {
        m_office.watchStopFlag(&stop);
    }
    ~RunningScope() {
        m_office.watchStopFlag(nullptr);
        m_stop.reset();
        m_running = false;
    }
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

private:
    std::atomic_bool& m_running;
    Office& m_office;
    StopFlag& m_stop;
};
} // namespace

// One join from start to end: its steps and the state they share.
class JoinDriver::Run {
public:
    Run(JoinDriver& driver, const QStringList& paths, const ProgressSink& progress,
        const PointerSink& pointer)
        : m_driver(driver), m_paths(paths), m_progress(progress), m_pointer(pointer),
          m_steps(driver.m_prompts, JoinSteps::Origin), m_options(driver.m_options),
          m_layout(m_options.headerOnce, m_options.sourceColumns) {
        m_layout.nameSources(paths);
    }

    Result execute(JoinMode mode) {
        m_steps.step(BusyPointer, [&] { m_pointer(PointerBusy); });
        if (m_paths.isEmpty()) {
            m_steps.step(NoFiles, [&] {
                m_driver.m_prompts.showMessage(QStringLiteral("No files added."));
            });
            m_pointer(PointerDefault);
            return finish();
        }
        m_steps.step(BusyPointerAgain, [&] { m_pointer(PointerBusy); });
        m_steps.step(MakePrivateFolder, [&] {
            m_folder.emplace(PrivateFolder() + QStringLiteral("/join-XXXXXX"));
            m_files.emplace(m_folder->path());
            if (!m_folder->isValid())
                throw OrrindaleError(
                    QStringLiteral("No private temporary folder could be made in %1: %2")
                        .arg(PrivateFolder(), m_folder->errorString()));
        });
        if (m_folder && m_folder->isValid()) {
            startReaders(mode);
            if (mode == JoinMode::Workbook) {
                m_layout = SheetLayout(false, false); // a sheet per file, as it is
                joinIntoWorkbook();
            } else if (m_options.keepTypes) {
                joinTypedIntoOneSheet();
            } else {
                joinIntoOneSheet();
            }
            undoAgain();
        }
        if (m_result.stopped || m_steps.stopped()) {
            m_result.stopped = true;
            m_pointer(PointerDefault);
            return finish();
        }
        if (officeGone() || m_result.officeLost) {
            // The result went with the office; the join still ends as every join does.
            m_result.officeLost = true;
            m_result.document.reset();
            m_steps.officeReached();
            m_officeGone = false;
        }
        m_steps.step(Done, [&] { m_driver.m_prompts.showWorkDone(QStringLiteral("Done.")); });
        m_steps.step(ResetProgress, [&] { report(JoinProgress{0, fileCount(), QString(), 0}); });
        m_steps.step(DefaultPointer, [&] { m_pointer(PointerDefault); });
        return finish();
    }

private:
    int fileCount() const { return static_cast<int>(m_paths.size()); }

    Result finish() {
        m_result.failedSteps = m_steps.failureCount() + m_exportFailures;
        return m_result;
    }

    void report(const JoinProgress& progress) {
        if (m_progress)
            m_progress(progress);
    }

    void reportFileDone(int index) {
        m_result.filesDone = index;
        const double percent = std::min(100.0, 100.0 * index / fileCount());
        report(JoinProgress{index, fileCount(), m_paths[index - 1], percent});
    }

    // Rows are being written: of file `index` (whose share of the bar they fill), or of
    // every file into the one sheet (index 0, the whole bar).
    void reportWriting(int index, double share) {
        if (index == 0) {
            report(JoinProgress{fileCount(), fileCount(), QString(), 100.0 * share, true});
            return;
        }
        const double percent = std::min(100.0, 100.0 * (index - 1 + share) / fileCount());
        report(JoinProgress{index, fileCount(), m_paths[index - 1], percent, true});
    }

    // Whether the join was asked to stop (a wait for the office given up counts too).
    bool stopNow() {
        if (m_driver.m_stop.requested() || m_steps.stopped())
            m_result.stopped = true;
        return m_result.stopped;
    }

    // False when the join should end before the next file.
    bool keepGoing() { return !stopNow() && !m_result.officeLost; }

    // One input read, as a reader read it already or here under step `line`; its
    // failures, a stop and a lost office count for the join. `read` picks what a reader
    // hands over (the export or the typed reading).
    template <typename Outcome>
    Outcome readInput(int line, int index, Outcome ReadAhead::ReadFile::*read,
                      const std::function<Outcome()>& readHere) {
        if (std::optional<ReadAhead::ReadFile> ahead = readAhead(index)) {
            m_exportFailures += ((*ahead).*read).failedSteps;
            return std::move((*ahead).*read);
        }
        Outcome outcome;
        if (m_readAhead && stopNow()) {
            outcome.stopped = true;
            return outcome;
        }
        m_steps.step(line, [&] { outcome = readHere(); });
        if (outcome.stopped)
            m_result.stopped = true;
        m_exportFailures += outcome.failedSteps;
        m_officeGone = m_officeGone || outcome.officeLost;
        return outcome;
    }

    // Exports one input and hands over its text.
    // index: the file's place in the list, 1-based.
    ExportOutcome exportFile(int line, int index, const QString& path) {
        return readInput<ExportOutcome>(line, index, &ReadAhead::ReadFile::outcome, [&] {
            return SaveCalcToCSV(m_driver.m_office, m_driver.m_prompts, *m_files, path,
                                 &m_driver.m_stop);
        });
    }

    // Reads one input's cells as the office holds them.
    TypedReadOutcome readTyped(int line, int index, SheetChoice sheets) {
        return readInput<TypedReadOutcome>(line, index, &ReadAhead::ReadFile::typed, [&] {
            return ReadCalcCells(m_driver.m_office, m_driver.m_prompts, m_paths[index - 1], sheets,
                                 &m_driver.m_stop);
        });
    }

    // Reader offices read the files ahead, in parallel, when there are enough of them.
    void startReaders(JoinMode mode) {
        if (!m_driver.m_makeReader)
            return;
        const int readers = ReadAhead::ReadersFor(fileCount());
        const ReadAhead::Reading reading{m_options.keepTypes, mode == JoinMode::OneSheet
                                                                  ? SheetChoice::Every
                                                                  : SheetChoice::LastCounted};
        if (readers > 0)
            m_readAhead.emplace(m_paths, readers, m_driver.m_makeReader, m_folder->path(),
                                m_driver.m_stop, reading);
    }

    // A reader may have read file `index` (1-based) already: its reports are shown in
    // their place, and what it read is handed over.
    std::optional<ReadAhead::ReadFile> readAhead(int index) {
        if (!m_readAhead)
            return std::nullopt;
        std::optional<ReadAhead::ReadFile> read = m_readAhead->take(index - 1);
        if (read) {
            for (const StepFailure& failure : std::as_const(read->failures))
                m_driver.m_prompts.reportStepFailure(failure);
        }
        return read;
    }

    // Whether the office went away during a step of the join or of an export.
    bool officeGone() const { return m_officeGone || m_steps.officeLost(); }

    // The office went away (the loss was reported once, where it happened). It is
    // reached or started again once, and the join goes on with the next file; when it
    // cannot be reached, the join ends with what was done.
    bool officeBack(int line) {
        m_officeGone = false;
        m_steps.officeReached();
        const bool back = m_steps.step(line, [&] {
            try {
                m_driver.m_office.connect(OfficeReturnMs);
            } catch (const StopRequestedError&) {
                throw; // asked to stop while waiting: nothing to report
            } catch (const OrrindaleError& e) {
                throw OrrindaleError(
                    QStringLiteral("LibreOffice could not be reached again (%1). The join ends "
                                   "with the files joined so far.")
                        .arg(e.description()));
            }
        });
        if (!back && !stopNow())
            m_result.officeLost = true;
        return back;
    }

    // Checks the input's name as the join always has (a name without extension is
    // reported) and gives the name its sheet is made from: the intermediate file's
    // name, base and ".csv", or the input's own name when it has no extension.
    QString sheetNameSource(int line, const QString& input) {
        QString source = input;
        m_steps.step(line, [&] { source = StripExtension(input) + QStringLiteral(".csv"); });
        return source;
    }

    // The text to write is staged in the private folder and read back from there: the
    // round trip does nothing for the result and exists only so that a failure to
    // write or read it is still reported at the steps it always was.
    void stage(int line, QString text) {
        text.append(QStringLiteral("\r\n"));
        m_steps.step(line, [&] { WriteTextFile(m_files->stagingPath(), text); });
    }

    QString readStaged(int line) {
        QString text;
        m_steps.step(line, [&] { text = ReadTextFile(m_files->stagingPath()); });
        return text;
    }

    void createResultDocument(const ResultDocumentSteps& lines) {
        std::shared_ptr<ServiceManager> manager;
        std::shared_ptr<Desktop> desktop;
        m_steps.step(lines.reachOffice, [&] { manager = m_driver.m_office.serviceManager(); });
        m_steps.step(lines.createDesktop,
                     [&] { desktop = Need(manager, NoOffice).createDesktop(); });
        m_steps.step(lines.createDocument, [&] {
            PropertyList arguments;
            // A headless office cannot show a window; there the result stays hidden.
            if (m_driver.m_office.isHeadless())
                arguments.append(NewPropertyValue(QStringLiteral("Hidden"), true));
            m_result.document = Need(desktop, NoOffice)
                                    .loadComponentFromURL(QStringLiteral("private:factory/scalc"),
                                                          QStringLiteral("_blank"), 0, arguments);
            // Read now, so they are removed by their real names whatever the office calls them.
            m_defaultSheets = Need(m_result.document, NoResult).getElementNames();
            if (m_options.keepTypes)
                m_result.document->setUndoEnabled(false);
        });
    }

    // A typed join writes without undo (see Calc::Document::setUndoEnabled); the
    // document the user gets, complete or stopped, has it again.
    void undoAgain() {
        if (m_options.keepTypes && m_result.document && !officeGone() && !m_result.officeLost) {
            try {
                m_result.document->setUndoEnabled(true);
            } catch (const OrrindaleError& e) {
                qCInfo(lcJoin) << "undo stays off in the result:" << e.description();
            }
        }
    }

    void removeDefaultSheet(int line, int index) {
        if (index >= m_defaultSheets.size())
            return;
        m_steps.step(
            line, [&] { Need(m_result.document, NoResult).removeByName(m_defaultSheets[index]); });
    }

    // Where row `row` (0-based) of the text being written came from.
    QString describeRow(qint64 row) const {
        for (const RowSource& source : m_sources) {
            if (row < source.rows)
                return QStringLiteral("row %1 of %2").arg(row + 1).arg(source.path);
            row -= source.rows;
        }
        return QStringLiteral("row %1").arg(row + 1);
    }

    // Writes the rows of a staged text into a sheet, a block of rows per office call.
    // Trailing empty cells are not sent. A block costs memory in proportion to its rows
    // times its widest row, so its size follows the text: charsPerCell characters of
    // staged text allow one cell more per block. Rows and cells beyond the sheet's
    // limits are left out, and reported once each, naming where they start.
    void writeRows(int line, const std::shared_ptr<Sheet>& target, QStringView text,
                   qsizetype charsPerCell, int fileIndex) {
        Sheet& sheet = *target;
        QElapsedTimer clock;
        clock.start();
        const auto noteTime =
            qScopeGuard([&] { qCInfo(lcJoin) << "rows written in" << clock.elapsed() << "ms"; });
        const Sheet::Limits limits = LimitsOf(sheet);
        const qsizetype cellsPerBlock =
            std::clamp<qsizetype>(text.size() / charsPerCell, MinCellsPerBlock, MaxCellsPerBlock);
        CsvRowCursor cursor(text);
        CsvRows block;
        qint64 row = 0;      // the row the next one read goes to
        qint64 firstRow = 0; // the row of the block's first
        qsizetype blockWidth = 0;
        qint64 lastUsedRow = -1;
        qsizetype widest = 0;
        SheetLosses losses;

        auto flush = [&] {
            // Rows without cells at the end of a block hold nothing to write.
            while (!block.isEmpty() && block.last().isEmpty())
                block.removeLast();
            if (!block.isEmpty() && blockWidth > 0)
                m_steps.step(line, [&] { sheet.setCellTexts(static_cast<int>(firstRow), block); });
            block.clear();
            blockWidth = 0;
            reportWriting(fileIndex, static_cast<double>(cursor.position()) /
                                         static_cast<double>(std::max<qsizetype>(text.size(), 1)));
        };
        // A stop is looked at before every row, so it takes effect between two blocks.
        while (!cursor.atEnd() && !m_steps.officeLost() && !stopNow()) {
            QStringList cells = cursor.nextRow();
            while (!cells.isEmpty() && cells.last().isEmpty())
                cells.removeLast();
            const auto where = [&] { return describeRow(row); };
            if (row >= limits.rows) {
                losses.noteRowBeyond(cells.isEmpty(), where);
                ++row;
                continue;
            }
            if (cells.size() > limits.columns) {
                losses.noteRowCut(where);
                cells.resize(limits.columns);
            }
            const qsizetype width = std::max(blockWidth, cells.size());
            if (!block.isEmpty() &&
                (block.size() + 1) * std::max<qsizetype>(width, 1) > cellsPerBlock)
                flush();
            if (block.isEmpty())
                firstRow = row;
            blockWidth = std::max(blockWidth, cells.size());
            if (!cells.isEmpty()) {
                lastUsedRow = row;
                widest = std::max(widest, cells.size());
                NoteCells(m_result.extent, cells);
            }
            block.append(std::move(cells));
            ++row;
        }
        if (!m_steps.officeLost() && !m_result.stopped)
            flush();
        m_result.extent.sheetRows.append(static_cast<int>(lastUsedRow + 1));
        m_result.extent.sheetColumns.append(static_cast<int>(widest));
        ReportLosses(m_steps, line, limits, losses);
    }

    void joinIntoOneSheet() {
        QString combined;
        for (int index = 1; index <= fileCount(); ++index) {
            if (!keepGoing())
                return;
            const QString input = m_paths[index - 1];
            m_steps.setSubject(input);
            const ExportOutcome outcome = exportFile(OneSheetExport, index, input);
            if (m_result.stopped)
                return;
            const QString fileText =
                m_layout.rearranges() ? arrangeSheets(input, outcome.sheets) : outcome.text();
            // Only its report is wanted: the one sheet is not named after a file.
            sheetNameSource(OneSheetCheckName, input);
            m_sources.append(RowSource{input, CountCsvRows(fileText)});
            combined += fileText;
            reportFileDone(index);
            m_steps.setSubject(QString());
            if (officeGone() && !officeBack(OneSheetExport))
                return;
        }
        if (stopNow())
            return;
        if (m_layout.headerOnce()) {
            combined.prepend(CsvText({m_layout.header()}));
            m_sources.prepend(RowSource{QStringLiteral("the header row"), 1});
        }
        m_steps.step(OneSheetMarkSeparators,
                     [&] { combined = MarkSeparators(std::move(combined)); });
        stage(OneSheetStage, std::move(combined));
        combined = QString(); // the staged copy is all that is needed from here on

        createResultDocument(OneSheetResult);
        std::shared_ptr<Sheet> target;
        m_steps.step(OneSheetFirstSheet,
                     [&] { target = Need(m_result.document, NoResult).getByIndex(0); });
        const QString text = readStaged(OneSheetReadStaged);
        // The one sheet's text is the whole join: small blocks keep the peak low.
        if (target)
            writeRows(OneSheetWriteRows, target, text, 200, 0);
        if (stopNow())
            return; // the rows written so far stay, in the document made so far
        removeDefaultSheet(OneSheetRemoveSecondDefault, 1);
        for (int index = 2; index < m_defaultSheets.size(); ++index)
            removeDefaultSheet(OneSheetRemoveOtherDefaults, index);
        DeleteFileQuietly(m_files->stagingPath());
    }

    // The sheets of a file as CSV text again, their rows placed in the result's
    // columns (see SheetLayout).
    QString arrangeSheets(const QString& input, const QList<SheetText>& sheets) {
        QString text;
        for (const SheetText& sheet : sheets) {
            CsvRows rows = SplitRowsAndCells(MarkSeparators(sheet.text));
            if (!rows.isEmpty() && rows.last().isEmpty())
                rows.removeLast(); // the text's last line end
            qsizetype width = 0;
            for (const QStringList& row : std::as_const(rows))
                width = std::max(width, row.size());
            const QList<int> columns = m_layout.columnsOf(rows.value(0), width);
            CsvRows placed;
            for (qsizetype row = m_layout.headerOnce() ? 1 : 0; row < rows.size(); ++row)
                placed.append(
                    m_layout.arrange(rows[row], columns, m_layout.sourceName(input), sheet.name));
            text += CsvText(placed);
        }
        return text;
    }

    // Keeping the cells' types, each file is read as the office holds it and written
    // at once below the rows before it, with its number formats.
    void joinTypedIntoOneSheet() {
        createResultDocument(OneSheetResult);
        std::unique_ptr<TypedWriter> writer = firstSheetWriter();
        for (int index = 1; index <= fileCount(); ++index) {
            if (!keepGoing())
                return;
            const QString input = m_paths[index - 1];
            m_steps.setSubject(input);
            const TypedReadOutcome read = readTyped(OneSheetExport, index, SheetChoice::Every);
            if (stopNow())
                return;
            sheetNameSource(OneSheetCheckName, input);
            for (const TypedSheet& sheet : read.sheets) {
                if (!officeGone())
                    writer->write(input, sheet);
            }
            reportFileDone(index);
            m_steps.setSubject(QString());
            if (officeGone()) {
                if (!startNewDocument(index, OneSheetExport, OneSheetResult, "rows"))
                    return;
                writer = firstSheetWriter();
            }
        }
        if (stopNow())
            return;
        if (m_layout.headerOnce())
            writer->writeHeader(OneSheetWriteHeader, m_layout.header());
        writer->finish();
        removeDefaultSheet(OneSheetRemoveSecondDefault, 1);
        for (int index = 2; index < m_defaultSheets.size(); ++index)
            removeDefaultSheet(OneSheetRemoveOtherDefaults, index);
    }

    std::unique_ptr<TypedWriter> writerFor(std::shared_ptr<Sheet> sheet, int firstRow,
                                           TypedWriter::Lines lines) {
        return std::make_unique<TypedWriter>(m_steps, m_layout, m_result.extent, std::move(sheet),
                                             firstRow, lines,
                                             [this] { return stopNow() || m_steps.officeLost(); });
    }

    // The first sheet of a new result document, below the header row when there is one.
    std::unique_ptr<TypedWriter> firstSheetWriter() {
        std::shared_ptr<Sheet> sheet;
        m_steps.step(OneSheetFirstSheet,
                     [&] { sheet = Need(m_result.document, NoResult).getByIndex(0); });
        return writerFor(std::move(sheet), m_layout.headerOnce() ? 1 : 0,
                         {OneSheetWriteRows, OneSheetColumnWidths});
    }

    QString freeSheetName(const QString& wanted) {
        QString name = wanted;
        Document& document = Need(m_result.document, NoResult);
        // The suffixed name is tried again too, and a name differing only in letter case
        // counts as taken (the office refuses it): a sheet of another file is never reused.
        while (SheetNameTaken(document, name))
            name = wanted + QString::number(RandomUpTo(8000));
        return name;
    }

    void joinIntoWorkbook() {
        createResultDocument(WorkbookResult);
        for (int index = 1; index <= fileCount(); ++index) {
            if (!keepGoing())
                return;
            const QString input = m_paths[index - 1];
            m_steps.setSubject(input);
            joinFileIntoWorkbook(index, input);
            m_steps.setSubject(QString());
            if (stopNow())
                return;
            reportFileDone(index);
            if (officeGone() && !startNewDocument(index, WorkbookExport, WorkbookResult, "sheets"))
                return;
        }
        for (int index = 0; index < m_defaultSheets.size(); ++index)
            removeDefaultSheet(WorkbookRemoveDefault[std::min(index, 2)], index);
    }

    // After the office went away during file `index`, the rows or sheets written so
    // far went with it: once the office is back the join goes on in a new document.
    bool startNewDocument(int index, int line, const ResultDocumentSteps& lines,
                          const char* written) {
        if (!officeBack(line))
            return false;
        m_result.document.reset();
        createResultDocument(lines);
        m_steps.step(line, [&] {
            throw OrrindaleError(
                QStringLiteral("LibreOffice ended during the join: the %1 of the files up to "
                               "%2 went with it. The join goes on in a new document.")
                    .arg(QLatin1String(written), m_paths[index - 1]));
        });
        return true;
    }

    // Keeping the cells' types: the office copies the file's last sheet whole into the
    // file's sheet (column widths and row heights too), values in place of formulas.
    // The sheet was only counted when it was read, for the result's extent: its cells
    // never travel through the join.
    void copyLastSheetIntoWorkbook(int index, const QString& input) {
        const TypedReadOutcome read = readTyped(WorkbookExport, index, SheetChoice::LastCounted);
        if (officeGone() || m_result.stopped)
            return;
        const QString sheetName = sheetNameFor(sheetNameSource(WorkbookCheckName, input));
        std::shared_ptr<Sheet> sheet;
        if (m_steps.step(WorkbookInsertSheet,
                         [&] { Need(m_result.document, NoResult).insertNewByName(sheetName, 0); }))
            m_steps.step(WorkbookFindSheet,
                         [&] { sheet = Need(m_result.document, NoResult).getByName(sheetName); });
        if (!sheet)
            return;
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

    // The free name of the sheet made for a file.
    QString sheetNameFor(const QString& sheetSource) {
        QString sheetName = KeepAlphanumeric(FileNameOf(sheetSource));
        if (sheetName.isEmpty())
            sheetName = QStringLiteral("csv"); // the office refuses an empty name
        m_steps.step(WorkbookFreeSheetName, [&] { sheetName = freeSheetName(sheetName); });
        return sheetName;
    }

    void joinFileIntoWorkbook(int index, const QString& input) {
        if (m_options.keepTypes) {
            copyLastSheetIntoWorkbook(index, input);
            return;
        }
        // The file's sheet holds its last sheet, empty or not.
        QString work = exportFile(WorkbookExport, index, input).lastSheetText;
        if (officeGone() || m_result.stopped)
            return;
        const QString sheetSource = sheetNameSource(WorkbookCheckName, input);
        m_steps.step(WorkbookMarkSeparators, [&] { work = MarkSeparators(std::move(work)); });
        stage(WorkbookStage, std::move(work));
        work = QString();

        const QString sheetName = sheetNameFor(sheetSource);
        // Rows only ever go into the sheet made for this file, found by its name.
        std::shared_ptr<Sheet> target;
        if (m_steps.step(WorkbookInsertSheet,
                         [&] { Need(m_result.document, NoResult).insertNewByName(sheetName, 0); }))
            m_steps.step(WorkbookFindSheet,
                         [&] { target = Need(m_result.document, NoResult).getByName(sheetName); });
        const QString text = readStaged(WorkbookReadStaged);
        m_sources = {RowSource{input, std::numeric_limits<qint64>::max()}};
        // One file's text is a share of the join: larger blocks, fewer office calls.
        if (target)
            writeRows(WorkbookWriteRows, target, text, 20, index);
        DeleteFileQuietly(m_files->stagingPath());
    }

    JoinDriver& m_driver;
    const QStringList m_paths;
    const ProgressSink& m_progress;
    const PointerSink& m_pointer;
    StepRunner m_steps;
    std::optional<QTemporaryDir> m_folder;
    std::optional<IntermediateFiles> m_files;
    std::optional<ReadAhead> m_readAhead; // ends before the folder its readers write in
    QStringList m_defaultSheets;
    QList<RowSource> m_sources;
    const JoinOptions m_options;
    SheetLayout m_layout;
    int m_exportFailures = 0;
    bool m_officeGone = false;
    Result m_result;
};

JoinDriver::JoinDriver(Calc::Office& office, Prompts& prompts)
    : m_office(office), m_prompts(prompts) {}

JoinDriver::Result JoinDriver::run(const QStringList& paths, JoinMode mode,
                                   const ProgressSink& progress, const PointerSink& pointer) {
    if (m_running.exchange(true))
        return {};
    // A stop asked for before the run got here (its job just started) is kept; the
    // flag is cleared when the run ends.
    const RunningScope running(m_running, m_office, m_stop);
    const PointerSink setPointer = pointer ? pointer : [](int) {};
    Run run(*this, paths, progress, setPointer);
    return run.execute(mode);
    // the private folder goes with the run, whatever failed
}
