#include "join/JoinRun.h"

#include "common/CommonRoutines.h"
#include "common/Errors.h"
#include "common/Logging.h"
#include "common/PrivateFolder.h"
#include "common/Prompts.h"
#include "common/StopFlag.h"
#include "calc/Calc.h"
#include "reading/TextInput.h"

#include <algorithm>

using namespace Calc;
using namespace JoinSteps;

namespace {
// How long the join waits for an office that went away to be back.
constexpr int OfficeReturnMs = 60000;
// How much less the join's office reads when it writes the result too.
constexpr int JoinReadsLessWriting = 3;
} // namespace

JoinRun::JoinRun(Office& office, Prompts& prompts, StopFlag& stop, const JoinOptions& options,
                 const QString& resultFile, bool keepHidden,
                 const JoinDriver::OfficeFactory& makeReader, const QStringList& paths,
                 const ProgressSink& progress, const PointerSink& pointer)
    : m_office(office), m_prompts(prompts), m_stop(stop), m_makeReader(makeReader), m_paths(paths),
      m_progress(progress), m_pointer(pointer), m_steps(m_prompts, Origin), m_options(options),
      m_resultFile(resultFile), m_keepHidden(keepHidden),
      m_layout(options.headerOnce, options.sourceColumns) {
    m_layout.nameSources(paths);
}

JoinDriver::Result JoinRun::execute(JoinMode mode) {
    m_office.beginWork();
    m_steps.step(BusyPointer, [&] { m_pointer(PointerBusy); });
    if (m_paths.isEmpty()) {
        m_steps.step(NoFiles, [&] { m_prompts.showMessage(QStringLiteral("No files added.")); });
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
            if (!m_options.keepTypes && !m_resultFile.isEmpty())
                joinIntoWorkbookFile();
            else
                joinIntoWorkbook();
        } else if (m_options.keepTypes) {
            joinTypedIntoOneSheet();
        } else if (!m_resultFile.isEmpty()) {
            joinIntoResultFile();
        } else {
            joinIntoOneSheet();
        }
        undoAgain();
        presentResult();
    }
    if (stopped() || m_steps.stopped()) {
        end(RunEnd::Stopped);
        markPartialResult(QStringLiteral("stopped"));
        m_pointer(PointerDefault);
        return finish();
    }
    if (officeGone() || officeLostForGood()) {
        // The result went with the office; the join still ends as every join does.
        end(RunEnd::OfficeLost);
        if (m_result.document)
            documentLost();
        m_result.document.reset();
        m_steps.officeReached();
        m_officeGone = false;
    }
    if (m_documentsLost > 0)
        markPartialResult(QStringLiteral("LibreOffice ended during the join"));
    const QString made = whatWasMade(mode);
    m_steps.step(
        Done, [&] { m_prompts.showWorkDone(EndMessage(m_result.notJoined, fileCount(), made)); });
    m_steps.step(ResetProgress, [&] { report(JoinProgress{0, fileCount(), QString(), 0}); });
    m_steps.step(DefaultPointer, [&] { m_pointer(PointerDefault); });
    return finish();
}

// What the finished join made, in the document left open for the user: "" when there is
// none to name.
QString JoinRun::whatWasMade(JoinMode mode) {
    if (!m_result.document || m_keepHidden)
        return {};
    try {
        m_result.documentTitle = m_result.document->title();
    } catch (const OrrindaleError& e) {
        qCInfo(lcJoin) << "the result's title was not read:" << e.description();
        return {};
    }
    qint64 rows = 0;
    for (const int sheetRows : std::as_const(m_result.extent.sheetRows))
        rows += sheetRows;
    return WhatWasMade(fileCount() - static_cast<int>(m_result.notJoined.size()),
                       mode == JoinMode::OneSheet, rows,
                       static_cast<int>(m_result.extent.sheetRows.size()), m_result.documentTitle);
}

// The document of a stopped join, or of one whose office went away part-way, holds less
// than the list: its title says so where the user looks, so it is never taken for a
// finished result.
void JoinRun::markPartialResult(const QString& why) {
    if (!m_result.document || officeGone() || officeLostForGood())
        return;
    const int joined = static_cast<int>(m_inDocument.size());
    const QString title =
        QStringLiteral("Joined %1 of %2 files — %3").arg(joined).arg(fileCount()).arg(why);
    try {
        m_result.document->setTitle(title);
        m_result.documentTitle = title;
    } catch (const OrrindaleError& e) {
        qCInfo(lcJoin) << "the partial result's title was not set:" << e.description();
    }
}

JoinDriver::Result JoinRun::finish() {
    m_result.failedSteps = m_steps.failureCount() + m_exportFailures;
    m_result.stopped = stopped();
    m_result.officeLost = officeLostForGood();
    return m_result;
}

void JoinRun::report(const JoinProgress& progress) {
    if (m_progress)
        m_progress(progress);
}

void JoinRun::reportFileDone(int index) {
    m_result.filesDone = index;
    const double percent = std::min(100.0, 100.0 * index / fileCount());
    report(JoinProgress{index, fileCount(), m_paths[index - 1], percent});
}

// File `index` was read and written whole: whether it gave the result anything is
// counted for the account at the end.
void JoinRun::fileDone(int index, bool contributed) {
    if (contributed) {
        m_inDocument.append(index);
    } else {
        const QString path = m_paths[index - 1];
        const QString failure = m_prompts.firstFailure(path);
        m_account.insert(index,
                         NotJoined{path, failure.isEmpty() ? QStringLiteral("empty") : failure});
        m_result.notJoined = m_account.values();
    }
    reportFileDone(index);
}

// File `index` was not joined for a reason no step reported.
void JoinRun::notJoinedBecause(int index, const QString& reason) {
    m_inDocument.removeAll(index);
    m_account.insert(index, NotJoined{m_paths[index - 1], reason});
    m_result.notJoined = m_account.values();
}

// The result document went with the office: what the files joined into it gave is
// no longer anywhere, and the account says so.
void JoinRun::documentLost() {
    for (const int index : std::as_const(m_inDocument))
        m_account.insert(index,
                         NotJoined{m_paths[index - 1], QStringLiteral("went with LibreOffice")});
    m_inDocument.clear();
    ++m_documentsLost;
    m_result.notJoined = m_account.values();
    m_result.extent = JoinExtent();
}

// Rows of file `index` are being written: they fill the file's share of the bar.
void JoinRun::reportWriting(int index, double share) {
    const double percent = std::min(100.0, 100.0 * (index - 1 + share) / fileCount());
    report(JoinProgress{index, fileCount(), m_paths[index - 1], percent, true});
}

// Whether the join was asked to stop (a wait for the office given up counts too).
bool JoinRun::stopNow() {
    if (m_stop.requested() || m_steps.stopped())
        end(RunEnd::Stopped);
    return stopped();
}

// The office went away (the loss was reported once, where it happened). It is
// reached or started again once, and the join goes on with the next file; when it
// cannot be reached, the join ends with what was done.
bool JoinRun::officeBack(int line) {
    m_officeGone = false;
    m_steps.officeReached();
    const bool back = m_steps.step(line, [&] {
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
    if (!back && !stopNow())
        end(RunEnd::OfficeLost);
    return back;
}

// Checks the input's name as the join always has (a name without extension is
// reported) and gives the name its sheet is made from: the intermediate file's
// name, base and ".csv", or the input's own name when it has no extension.
QString JoinRun::sheetNameSource(int line, const QString& input) {
    QString source = input;
    m_steps.step(line, [&] { source = StripExtension(input) + QStringLiteral(".csv"); });
    return source;
}

// Reader offices read the files ahead, in parallel, when there are enough of them.
void JoinRun::startReaders(JoinMode mode) {
    if (!m_makeReader)
        return;
    const int readers = ReadAhead::ReadersForInputs(m_paths);
    if (readers == 0)
        return;
    // The join's office reads a share of the files too: an equal one when it has nothing
    // else to do (the join writes a result file), a smaller one when it writes the rows.
    const bool writesFile = !m_options.keepTypes && !m_resultFile.isEmpty();
    const ReadAhead::Reading reading{m_options.keepTypes,
                                     mode == JoinMode::OneSheet ? SheetChoice::Every
                                                                : SheetChoice::LastCounted,
                                     writesFile ? readers + 1 : readers + JoinReadsLessWriting};
    m_readAhead.emplace(m_paths, readers, m_makeReader, m_folder->path(), m_stop, reading);
}

// A reader may have read file `index` (1-based) already: its reports are shown in
// their place, and what it read is handed over.
std::optional<ReadAhead::ReadFile> JoinRun::readAhead(int index) {
    if (!m_readAhead)
        return std::nullopt;
    std::optional<ReadAhead::ReadFile> read = m_readAhead->take(index - 1);
    if (read) {
        for (const StepFailure& failure : std::as_const(read->failures))
            m_prompts.reportStepFailure(failure);
    }
    return read;
}

// One input read, as a reader read it already (the kind of reading the readers were
// given) or here under step `line`; its failures, a stop and a lost office count for
// the join.
template <typename Outcome>
Outcome JoinRun::readInput(int line, int index, const std::function<Outcome()>& readHere) {
    if (std::optional<ReadAhead::ReadFile> ahead = readAhead(index)) {
        Outcome read = std::get<Outcome>(std::move(ahead->outcome));
        m_exportFailures += read.failedSteps;
        return read;
    }
    Outcome outcome;
    if (m_readAhead && stopNow()) {
        outcome.stopped = true;
        return outcome;
    }
    m_steps.step(line, [&] { outcome = readHere(); });
    if (outcome.stopped)
        end(RunEnd::Stopped);
    m_exportFailures += outcome.failedSteps;
    m_officeGone = m_officeGone || outcome.officeLost;
    return outcome;
}

// Exports one input and hands over its text. index: the file's place in the list, 1-based.
ExportOutcome JoinRun::exportFile(int line, int index, const QString& path) {
    return readInput<ExportOutcome>(
        line, index, [&] { return SaveCalcToCSV(m_office, m_prompts, *m_files, path, &m_stop); });
}

// Reads one input's cells as the office holds them.
TypedReadOutcome JoinRun::readTyped(int line, int index, SheetChoice sheets,
                                    const TypedBlockSink& sink) {
    return readInput<TypedReadOutcome>(line, index, [&] {
        return ReadCalcCells(m_office, m_prompts, m_paths[index - 1], sheets, &m_stop, sink);
    });
}
