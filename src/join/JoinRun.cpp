// One join's run: the private folder, the choice of target, and the one loop that
// reads each file and hands it to the target. How the run ends is in JoinRunEnd.cpp.

#include "join/JoinRun.h"

#include "calc/Calc.h"
#include "common/CommonRoutines.h"
#include "common/Errors.h"
#include "common/Logging.h"
#include "common/PrivateFolder.h"
#include "reading/InputReader.h"
#include "reading/IntermediateFiles.h"
#include "resultfile/ResultFile.h"
#include "targets/CsvFileDestination.h"
#include "targets/OfficeSheetDestination.h"
#include "targets/OfficeWorkbookDestination.h"
#include "targets/OneSheetTarget.h"
#include "targets/SheetFileDestination.h"
#include "targets/WorkbookFileDestination.h"
#include "targets/WorkbookTarget.h"
#include "writing/RowPlacer.h"

#include <algorithm>

using namespace JoinSteps;

namespace {
// How long the join waits for an office that went away to be back.
constexpr int OfficeReturnMs = 60000;

// While the run lasts, the office's waits give up when the run is asked to stop.
class StopWatched {
public:
    StopWatched(Calc::Office& office, const StopFlag& stop) : m_office(office) {
        m_office.watchStopFlag(&stop);
    }
    ~StopWatched() { m_office.watchStopFlag(nullptr); }
    StopWatched(const StopWatched&) = delete;
    StopWatched& operator=(const StopWatched&) = delete;

private:
    Calc::Office& m_office;
};

} // namespace

JoinRun::JoinRun(Calc::Office& office, Prompts& prompts, JoinRequest request, const StopFlag& stop)
    : m_office(office), m_prompts(prompts), m_request(std::move(request)),
      m_sheets(m_request.options.inputSheets.resolved(m_request.mode == JoinMode::Workbook)),
      m_state(&stop), m_steps(m_prompts, Origin, &m_state),
      m_layout(m_request.mode == JoinMode::OneSheet && m_request.options.headerOnce,
               m_request.mode == JoinMode::OneSheet && m_request.options.sourceColumns),
      m_ledger(m_request.paths, m_sheets,
               m_sheets.leftOutReason(m_request.mode == JoinMode::Workbook &&
                                      m_request.options.inputSheets.kind ==
                                          InputSheets::Kind::ModeDefault),
               m_request.accountEverySheet) {
    // Only the File column names the sources: a join without it keeps no name per file.
    if (m_request.mode == JoinMode::OneSheet && m_request.options.sourceColumns)
        m_layout.nameSources(m_request.paths);
}

JoinRun::~JoinRun() = default;

// The kind of result the request asks for.
std::unique_ptr<JoinTarget> JoinRun::makeTarget() {
    const TargetContext run{m_steps,
                            m_state,
                            m_layout,
                            m_result.extent,
                            [this](int index, double share) { reportWriting(index, share); },
                            m_sheets,
                            m_request.accountEverySheet};
    const JoinOptions& options = m_request.options;
    const std::optional<OutputFile>& output = m_request.output;
    const bool intoFile = output && output->writtenByJoin(m_request);
    const std::optional<ResultFileFormat> format =
        intoFile ? output->resultFileFormat() : std::nullopt;
    if (m_request.mode == JoinMode::Workbook) {
        std::unique_ptr<WorkbookDestination> workbook;
        if (intoFile)
            workbook = std::make_unique<WorkbookFileDestination>(m_steps, *m_files,
                                                                 output->privatePath(), *format);
        else
            workbook =
                std::make_unique<OfficeWorkbookDestination>(m_steps, m_office, options.keepTypes);
        return std::make_unique<WorkbookTarget>(run, std::move(workbook), options.sheetNameLimit);
    }
    std::unique_ptr<SheetDestination> destination;
    if (!intoFile)
        destination =
            std::make_unique<OfficeSheetDestination>(m_steps, m_office, options.keepTypes);
    else if (format)
        destination = std::make_unique<SheetFileDestination>(
            m_steps, *m_files, output->privatePath(), *format, m_layout.headerOnce(),
            options.keepTypes ? &m_office : nullptr);
    else
        destination =
            std::make_unique<CsvFileDestination>(m_steps, *m_files, output->privatePath());
    return std::make_unique<OneSheetTarget>(run, std::move(destination));
}

JoinResult JoinRun::execute(const ProgressSink& progress) {
    m_progress = progress;
    if (m_request.paths.isEmpty())
        return m_result; // nothing to join: the window says so before it asks
    const StopWatched watched(m_office, *m_state.stopFlag());
    m_office.beginWork();
    m_steps.step(MakePrivateFolder, [&] {
        m_folder.emplace(PrivateFolder() + QStringLiteral("/join-XXXXXX"));
        if (!m_folder->isValid())
            throw OrrindaleError(
                QStringLiteral("No private temporary folder could be made in %1: %2")
                    .arg(PrivateFolder(), m_folder->errorString()));
    });
    if (!m_folder || !m_folder->isValid()) {
        endRun(nullptr);
        return m_result;
    }
    m_files = std::make_unique<IntermediateFiles>(m_folder->path());
    m_reader = std::make_unique<InputReader>(m_office, m_prompts, m_steps, m_state, *m_files,
                                             m_request.paths);
    const std::unique_ptr<JoinTarget> target = makeTarget();
    m_reader->startReaders(m_request.readerOffice, target->reading(),
                           target->document() == nullptr);
    joinInto(*target);
    endRun(target.get());
    return m_result;
}

// The step a file is read under, and the office reached again when it went away.
ReportStep JoinRun::readStep() const {
    return m_request.mode == JoinMode::OneSheet ? OneSheetExport : WorkbookExport;
}

// The one loop of every join: each file read (or taken from the reader that read it),
// its name checked, handed to the target and counted; the office, when it went away,
// reached again.
void JoinRun::joinInto(JoinTarget& target) {
    const ReportStep nameStep =
        m_request.mode == JoinMode::OneSheet ? OneSheetCheckName : WorkbookCheckName;
    if (!target.begin())
        return;
    for (int index = 1; index <= fileCount() && m_state.running(); ++index) {
        const QString input = m_request.paths[index - 1];
        m_steps.setSubject(input);
        // What the file gives the result, read off the extent: its cells, or the header
        // it shares with the others. A typed file's rows may go to the result as it is read.
        const qint64 before = m_result.extent.contributions();
        InputRead read =
            m_reader->read(readStep(), index, target.reading(), target.blockSink(index, input));
        if (m_state.stopped()) {
            stoppedInside(target, index);
            break;
        }
        m_ledger.fileRead(index, read.sheetNames(), read.takenSheets());
        // A file whose reading the office went away in is not joined: what was read of
        // it is not all of it.
        const bool written = !m_state.isOfficeAway();
        const bool room = !written || target.write(index, input, checkName(nameStep, input), read);
        m_ledger.sheetsPlaced(index, target.placedSheets().size());
        if (m_state.stopped()) {
            // Whether or not its last row was written, the file is taken back whole: the
            // result holds exactly the files before it.
            stoppedInside(target, index);
            break;
        }
        if (target.failed())
            break; // nothing can be stored
        fileDone(index, written && m_result.extent.contributions() > before);
        if (!room)
            m_ledger.notJoined(index, QStringLiteral("past the workbook's last sheet"));
        m_steps.setSubject(QString());
        if (m_state.isOfficeAway() && !carryOnAfterOfficeWent(target, index))
            break;
    }
    target.finish();
}

// The office went away during file `index`. A result held in it went too, and the
// user is told at once, before the office is reached again (which may take a while);
// the join goes on in a new result, or into its file, once the office is back.
bool JoinRun::carryOnAfterOfficeWent(JoinTarget& target, int index) {
    const ReportStep step = readStep(); // the office is reached again under the read's step
    ResultDocument* document = target.document();
    if (document) {
        document->forget();
        resultLostWithOffice();
        m_steps.officeReached();
        m_steps.step(step, [&] {
            throw GoingOnNotice(
                QStringLiteral("LibreOffice ended during the join: the %1 of %2 went with it. "
                               "The join goes on in a new document as soon as LibreOffice "
                               "answers again.")
                    .arg(QLatin1String(target.heldInDocument()),
                         index == 1 ? QStringLiteral("file 1")
                                    : QStringLiteral("files 1 to %1").arg(index)));
        });
    } else {
        // The step that failed as the office went is not shown (see FailureRecorder):
        // this is the one word of it.
        m_steps.officeReached();
        m_steps.step(step, [&] {
            throw GoingOnNotice(QStringLiteral("LibreOffice ended during the join, while %1 was "
                                               "joined: it is not joined. The join goes on as "
                                               "soon as LibreOffice answers again.")
                                    .arg(m_request.paths[index - 1]));
        });
    }
    if (!officeBack(step))
        return false;
    if (!document)
        return true;
    // The new document's sheets are placed afresh; the old one's went with the office.
    m_ledger.newResult();
    return target.begin();
}

// The office is reached or started again once; when it cannot be, the join ends with
// what was done.
bool JoinRun::officeBack(ReportStep step) {
    m_state.officeBack();
    const bool back = m_steps.step(step, [&] {
        try {
            m_office.connect(OfficeReturnMs);
        } catch (const StopRequestedError&) {
            throw; // asked to stop while waiting: nothing to report
        } catch (const OrrindaleError& e) {
            throw OrrindaleError(
                QStringLiteral("LibreOffice could not be reached again (%1). The join ends "
                               "with the files joined so far.")
                    .arg(e.description()));
        }
    });
    if (!back && !m_state.stopped())
        m_state.officeLost();
    return back;
}

// Checks the input's name as the join always has (a name without extension is
// reported) and gives the name its sheet is made from: the intermediate file's name,
// base and ".csv", or the input's own name when it has no extension.
QString JoinRun::checkName(ReportStep step, const QString& input) {
    QString source = input;
    m_steps.step(step, [&] { source = StripExtension(input) + QStringLiteral(".csv"); });
    return source;
}
