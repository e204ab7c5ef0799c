#include "JoinDriver.h"

#include "Calc.h"
#include "CsvReader.h"
#include "SheetExport.h"
#include "common/CommonRoutines.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>

using namespace Calc;

namespace {
constexpr const char* NoResult = "The new document could not be created.";
constexpr const char* NoSheet = "There is no sheet to write into.";
} // namespace

// One join from start to end: its steps and the state they share.
class JoinDriver::Run {
public:
    Run(JoinDriver& driver, const QStringList& paths, const ProgressSink& progress,
        const PointerSink& pointer)
        : m_driver(driver), m_paths(paths), m_progress(progress), m_pointer(pointer),
          m_steps(driver.m_prompts, QStringLiteral("Form1"), QStringLiteral("PushButton2_Click")),
          m_folder(QDir::tempPath() + QStringLiteral("/orrindale-XXXXXX")) {}

    Result execute(JoinMode mode) {
        m_steps.step(100, [&] { m_pointer(PointerBusy); });
        if (m_paths.isEmpty()) {
            m_steps.step(
                288, [&] { m_driver.m_prompts.showMessage(QStringLiteral("No files added.")); });
            m_pointer(PointerDefault);
            return finish();
        }
        m_steps.step(106, [&] { m_pointer(PointerBusy); });
        m_steps.step(110, [&] {
            if (!m_folder.isValid())
                throw OrrindaleError(
                    QStringLiteral("No private temporary folder could be made in %1: %2")
                        .arg(QDir::tempPath(), m_folder.errorString()));
        });
        if (m_folder.isValid()) {
            if (mode == JoinMode::OneSheet)
                joinIntoOneSheet();
            else
                joinIntoWorkbook();
        }
        if (m_result.stopped)
            return finish();
        m_steps.step(282, [&] { m_driver.m_prompts.showMessage(QStringLiteral("Done.")); });
        m_steps.step(284, [&] { report(JoinProgress{0, fileCount(), QString(), 0}); });
        m_steps.step(286, [&] { m_pointer(PointerDefault); });
        return finish();
    }

private:
    int fileCount() const { return static_cast<int>(m_paths.size()); }
    QString stagingPath() const { return m_folder.filePath(QStringLiteral("staging.txt")); }

    Result finish() {
        m_result.failedSteps = m_steps.failureCount() + m_exportFailures;
        return m_result;
    }

    void report(const JoinProgress& progress) {
        if (m_progress)
            m_progress(progress);
    }

    void reportFileDone(int index) {
        const double percent = std::min(100.0, 100.0 * index / fileCount());
        report(JoinProgress{index, fileCount(), m_paths[index - 1], percent});
    }

    // Lets the window breathe between files; false when the join should stop.
    bool keepGoing() {
        QCoreApplication::processEvents();
        if (m_driver.m_stopRequested)
            m_result.stopped = true;
        return !m_result.stopped;
    }

    void exportFile(int line, const QString& path, QString& text) {
        m_steps.step(line, [&] {
            m_exportFailures +=
                SaveCalcToCSV(m_driver.m_office, m_driver.m_prompts, m_folder.path(), path, text);
        });
    }

    // The intermediate CSV file of an input file. A name without extension is
    // reported, and the private folder's fallback name is used: never the input.
    // named tells whether the input's own name gave the path.
    QString intermediatePath(int line, const QString& input, bool* named = nullptr) {
        QString path = IntermediateCsvPath(m_folder.path(), QString());
        const bool ok = m_steps.step(
            line, [&] { path = IntermediateCsvPath(m_folder.path(), StripExtension(input)); });
        if (named)
            *named = ok;
        return path;
    }

    void stage(int line, QString text) {
        text.append(QStringLiteral("\r\n"));
        m_steps.step(line, [&] { WriteTextFile(stagingPath(), text); });
    }

    void createResultDocument(int managerLine, int desktopLine, int loadLine) {
        std::shared_ptr<ServiceManager> manager;
        std::shared_ptr<Desktop> desktop;
        m_steps.step(managerLine, [&] { manager = m_driver.m_office.serviceManager(); });
        m_steps.step(desktopLine, [&] { desktop = Need(manager, NoOffice).createDesktop(); });
        m_steps.step(loadLine, [&] {
            PropertyList arguments;
            // A headless office cannot show a window; there the result stays hidden.
            if (m_driver.m_office.isHeadless())
                arguments.append(NewPropertyValue(QStringLiteral("Hidden"), true));
            m_result.document = Need(desktop, NoOffice)
                                    .loadComponentFromURL(QStringLiteral("private:factory/scalc"),
                                                          QStringLiteral("_blank"), 0, arguments);
            // Read now, so they are removed by their real names whatever the office calls them.
            m_defaultSheets = Need(m_result.document, NoResult).getElementNames();
        });
    }

    void removeDefaultSheet(int line, int index) {
        if (index >= m_defaultSheets.size())
            return;
        m_steps.step(
            line, [&] { Need(m_result.document, NoResult).removeByName(m_defaultSheets[index]); });
    }

    // Writes the rows of a staged text into a sheet, a block of rows per office call.
    // A block costs memory in proportion to its cells, so its size follows the text:
    // charsPerCell characters of staged text allow one cell more per block.
    void writeRows(int line, const std::shared_ptr<Sheet>& sheet, QStringView text,
                   qsizetype charsPerCell) {
        CsvRowCursor cursor(text);
        const qsizetype cellsPerBlock =
            std::clamp<qsizetype>(text.size() / charsPerCell, MinCellsPerBlock, MaxCellsPerBlock);
        CsvRows block;
        int firstRow = 0;
        qsizetype cells = 0;
        auto flush = [&] {
            // Rows without cells at the end of the text hold nothing to write.
            while (!block.isEmpty() && block.last().isEmpty())
                block.removeLast();
            if (!block.isEmpty())
                m_steps.step(line, [&] { Need(sheet, NoSheet).setCellTexts(firstRow, block); });
        };
        while (!cursor.atEnd()) {
            block.append(cursor.nextRow());
            cells += std::max<qsizetype>(1, block.last().size());
            if (cells >= cellsPerBlock && !block.last().isEmpty()) {
                flush();
                firstRow += static_cast<int>(block.size());
                block.clear();
                cells = 0;
            }
        }
        flush();
    }

    void joinIntoOneSheet() {
        QString combined;
        for (int index = 1; index <= fileCount(); ++index) {
            if (!keepGoing())
                return;
            const QString input = m_paths[index - 1];
            QString fileText;
            exportFile(122, input, fileText);
            const QString csvPath = intermediatePath(124, input);
            combined += fileText;
            reportFileDone(index);
            DeleteFileQuietly(csvPath);
        }
        m_steps.step(140, [&] { combined = MarkSeparators(std::move(combined)); });
        stage(146, std::move(combined));
        combined = QString(); // the staged copy is all that is needed from here on

        createResultDocument(152, 154, 156);
        std::shared_ptr<Sheet> target;
        m_steps.step(158, [&] { target = Need(m_result.document, NoResult).getByIndex(0); });
        QString text;
        m_steps.step(160, [&] { text = ReadTextFile(stagingPath()); });
        // The one sheet's text is the whole join: small blocks keep the peak low.
        writeRows(176, target, text, 200);
        removeDefaultSheet(184, 1);
        for (int index = 2; index < m_defaultSheets.size(); ++index)
            removeDefaultSheet(186, index);
        DeleteFileQuietly(stagingPath());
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
        createResultDocument(192, 194, 196);
        for (int index = 1; index <= fileCount(); ++index) {
            if (!keepGoing())
                return;
            const QString input = m_paths[index - 1];
            QString scratch;
            exportFile(204, input, scratch);
            scratch = QString();
            bool named = false;
            const QString csvPath = intermediatePath(206, input, &named);
            // Without an extension the sheet is named after the file name as it is.
            const QString sheetSource = named ? csvPath : input;
            QString work;
            m_steps.step(208, [&] { work = ReadTextFile(csvPath); });
            DeleteFileQuietly(csvPath);
            m_steps.step(218, [&] { work = MarkSeparators(std::move(work)); });
            stage(224, std::move(work));
            work = QString();

            QString sheetName = KeepAlphanumeric(FileNameOf(sheetSource));
            m_steps.step(234, [&] { sheetName = freeSheetName(sheetName); });
            m_steps.step(236,
                         [&] { Need(m_result.document, NoResult).insertNewByName(sheetName, 0); });
            std::shared_ptr<Sheet> target;
            m_steps.step(238, [&] { target = Need(m_result.document, NoResult).getByIndex(0); });
            QString text;
            m_steps.step(242, [&] { text = ReadTextFile(stagingPath()); });
            // One file's text is a share of the join: larger blocks, fewer office calls.
            writeRows(256, target, text, 20);
            DeleteFileQuietly(stagingPath());
            reportFileDone(index);
        }
        for (int index = 0; index < m_defaultSheets.size(); ++index)
            removeDefaultSheet(index == 0 ? 272 : index == 1 ? 274 : 276, index);
    }

    JoinDriver& m_driver;
    const QStringList m_paths;
    const ProgressSink& m_progress;
    const PointerSink& m_pointer;
    StepRunner m_steps;
    QTemporaryDir m_folder;
    QStringList m_defaultSheets;
    int m_exportFailures = 0;
    Result m_result;
};

JoinDriver::JoinDriver(Calc::Office& office, Prompts& prompts)
    : m_office(office), m_prompts(prompts) {}

JoinDriver::Result JoinDriver::run(const QStringList& paths, JoinMode mode,
                                   const ProgressSink& progress, const PointerSink& pointer) {
    if (m_running)
        return {};
    m_running = true;
    m_stopRequested = false;
    const PointerSink setPointer = pointer ? pointer : [](int) {};
    Result result;
    {
        Run run(*this, paths, progress, setPointer);
        result = run.execute(mode);
    } // the private folder goes with the run, whatever failed
    m_running = false;
    return result;
}
