// A join from the command line, step by step: the arguments read into a request, the
// inputs collected, the office reached when the join needs one, the job run, the
// result stored, and the report and summary printed.

#include "cli/CommandLine.h"

#include "calc/Calc.h"
#include "cli/Arguments.h"
#include "cli/ConsolePrompts.h"
#include "cli/EarlyReaders.h"
#include "cli/InputFiles.h"
#include "cli/JoinSummary.h"
#include "common/Errors.h"
#include "common/ExitSignals.h"
#include "common/Logging.h"
#include "common/PrivateFolder.h"
#include "join/JoinJob.h"
#include "join/OutputFile.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

// How long the command line waits for the office to answer.
constexpr int OfficeWaitMs = 60000;

// The join's progress on the console: a line per file, or a bar redrawn on a terminal.
// A join of many small files reaches thousands of files a second, which no one reads
// one by one: a log's lines are written together (with whatever else the stream holds)
// at most every FlushMs and at the end, and a terminal's bar is redrawn as often. Lines
// stay in order with the reports, which the same stream writes when they come.
class ProgressPrinter {
public:
    ProgressPrinter(QTextStream& err, bool terminal) : m_err(err), m_terminal(terminal) {
        m_sinceFlush.start();
    }

    void operator()(const JoinProgress& progress) {
        if (progress.writing && !m_terminal)
            return; // a log gets a line per file
        if (progress.fileIndex == 0) {
            if (m_terminal) {
                drawPending();
                m_err << "\n";
            }
            flush();
            return;
        }
        if (m_terminal) {
            m_drawn = false;
            m_last = progress;
            if (m_sinceFlush.hasExpired(FlushMs))
                drawPending();
            return;
        }
        // One line made whole and handed over at once: a join of many small files
        // writes thousands a second.
        m_line.resize(0); // keeps its room for the next line
        m_line += QLatin1Char('[');
        appendNumber(progress.fileIndex);
        m_line += QLatin1Char('/');
        appendNumber(progress.fileCount);
        m_line += QLatin1String("] ");
        m_line += progress.path;
        m_line += QLatin1Char('\n');
        m_err << m_line;
        m_pending = true;
        if (m_sinceFlush.hasExpired(FlushMs))
            flush();
    }

    // What waits is written: every FlushMs while the join runs, and at its end.
    void flush() {
        if (m_terminal)
            drawPending();
        if (!m_pending)
            return;
        m_err.flush();
        m_pending = false;
        m_sinceFlush.restart();
    }

    // How long a line or a bar waits at most.
    static constexpr int FlushMs = 200;

private:
    void appendNumber(int number) {
        char digits[16];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), number).ptr;
        m_line += QLatin1String(digits, end);
    }

    void drawPending() {
        if (m_drawn || m_last.fileIndex == 0)
            return;
        const int width = 30;
        const int filled = static_cast<int>(m_last.percent / 100 * width);
        m_err << "\r[" << QString(filled, QLatin1Char('#'))
              << QString(width - filled, QLatin1Char(' ')) << "] " << m_last.fileIndex << "/"
              << m_last.fileCount << " "
              << (m_last.path.isEmpty() ? QStringLiteral("writing the rows")
                                        : QFileInfo(m_last.path).fileName().left(40))
              << "\x1b[K";
        m_drawn = true;
        m_err.flush();
        m_pending = false;
        m_sinceFlush.restart();
    }

    QTextStream& m_err;
    bool m_terminal;
    QString m_line; // a log's line being made
    QElapsedTimer m_sinceFlush;
    bool m_pending = false; // lines written to the stream and not flushed
    JoinProgress m_last;    // a terminal's: the state the bar shows next
    bool m_drawn = true;
};

// The inputs of a join as its summary and report count them.
struct Inputs {
    qsizetype listed = 0;        // every file named or found in a folder
    QList<NotJoined> unreadable; // those that could not be read at all
};

// Finds the files join's arguments name and makes those that can be read its request's
// paths; each one that cannot is said on the console and counted in failures. An exit
// status when the run ends here: the output or the report is an input, or no file is
// left to join.
std::optional<int> CollectInputs(CommandLineJoin& join, Console& console, int& failures,
                                 Inputs& inputs) {
    QList<FileIdentity> written; // the files the join writes, never its inputs
    if (join.request.output)
        written.append(FileIdentity(join.request.output->path()));
    if (join.reportFile)
        written.append(FileIdentity(*join.reportFile));
    const CollectedFiles collected =
        CollectInputFiles(join.pathArguments, join.extension, written, console.in, console.err,
                          failures, join.nullSeparated);
    const QString problem = InputNamedAsResult(join, collected.named);
    if (!problem.isEmpty())
        return UsageError(console.err, problem);
    inputs.listed = collected.files.size();
    join.request.paths = ReadableInputs(collected, console.err, failures, inputs.unreadable);
    if (!join.request.paths.isEmpty())
        return std::nullopt;
    console.err << "orrindale: no files to join.\n";
    console.err.flush();
    return StepsFailed;
}

// Whether the join's private folder could be made; said on err when not.
bool PrivateFolderMade(QTextStream& err) {
    try {
        PrivateFolder();
        return true;
    } catch (const OrrindaleError& e) {
        // The environment's fault, not the office's: set TMPDIR to a writable folder.
        err << "orrindale: " << e.description() << " (set TMPDIR to a writable folder)\n";
        err.flush();
        return false;
    }
}

// Whether the office answered; said on err when not.
bool OfficeConnected(Calc::Office& office, QTextStream& err) {
    try {
        office.connect(OfficeWaitMs);
        return true;
    } catch (const OrrindaleError& e) {
        err << "orrindale: " << e.description() << "\n";
        err.flush();
        return false;
    }
}

// Runs the join asked for as job and waits for its end, showing its progress and its
// reports on the console meanwhile.
JoinResult RunJob(JoinJob& job, const JoinRequest& request, ConsolePrompts& prompts,
                  Console& console) {
    ProgressPrinter printer(console.err, console.errIsTerminal);
    QEventLoop loop;
    JoinResult result;
    // What the printer holds back is written even while no file ends (a large one).
    QTimer flushing;
    flushing.setInterval(ProgressPrinter::FlushMs);
    QObject::connect(&flushing, &QTimer::timeout, &loop, [&] { printer.flush(); });
    QObject::connect(&job, &JoinJob::progressed, &loop, [&](const JoinProgress& p) {
        if (!p.writing)
            prompts.endOfFile();
        printer(p);
    });
    QObject::connect(&job, &JoinJob::finished, &loop, [&](const JoinResult& ended) {
        result = ended;
        loop.quit();
    });
    job.start(request);
    flushing.start();
    loop.exec();
    prompts.endOfFile();
    printer.flush();
    return result;
}

// Stores the join's result as output, and says on err why when it does not: an
// unfinished, empty or cut result is not stored, as it would look complete, nor one a
// signal came for (also while the office stored: the store ends before the rename).
// The result document is closed either way. Whether the result was stored.
bool StoreResult(const OutputFile& output, const JoinResult& result, Calc::Office& office,
                 const ExitSignalHandler& onExitSignal, QTextStream& err) {
    const auto stopped = [&onExitSignal] { return onExitSignal.signalled(); };
    // This thread waits in the office's store: a signal meanwhile ends the private
    // office at once (the result is thrown away), so the program ends within moments.
    // A signal is looked for every 20 ms (a handler cannot wake a waiting thread); the
    // store's end wakes the watch at once, so a join never waits for its last look.
    std::mutex watch;
    std::condition_variable ended;
    bool storing = true;
    std::thread cutShort([&] {
        std::unique_lock lock(watch);
        while (storing && !onExitSignal.signalled())
            ended.wait_for(lock, std::chrono::milliseconds(20));
        if (storing)
            office.endIfPrivate();
    });
    QString why;
    const bool stored =
        !stopped() && output.worthStoring(result, why) &&
        output.place(result.fileWritten ? nullptr : result.document.get(), stopped, why);
    if (!why.isEmpty())
        err << "orrindale: " << why << "\n";
    {
        const std::lock_guard lock(watch);
        storing = false;
    }
    ended.notify_one();
    cutShort.join();
    QFile::remove(output.privatePath()); // when it was not placed
    if (result.document) {
        try {
            result.document->close();
        } catch (const OrrindaleError& e) {
            // Stored or not, the result is no longer needed; the office may have gone.
            qCInfo(lcCli) << "the result could not be closed:" << e.description();
        }
    }
    return stored;
}

} // namespace

int RunCommandLine(const QStringList& arguments, Console& console, Calc::Office& office,
                   const OfficeFactory& readerOffice) {
    // The signals that ask the program to end are answered from the start: one that comes
    // before the join runs (while the files are listed or the office starts) stops it
    // before it begins, and the report says so, instead of ending the program at once
    // without the report it promised. Once the join runs, it is asked to stop.
    JoinJob* running = nullptr;
    const ExitSignalHandler onExitSignal([&running] {
        if (running)
            running->requestStop();
    });
    ParsedArguments parsed = ParseArguments(arguments, console, office.isHeadless());
    if (!parsed.join)
        return parsed.exitStatus;
    CommandLineJoin& asked = *parsed.join;
    int failures = 0;
    Inputs inputs;
    if (const std::optional<int> end = CollectInputs(asked, console, failures, inputs))
        return *end;
    const auto stoppedBeforeStart = [&] {
        if (!onExitSignal.signalled())
            return false;
        if (asked.reportFile)
            WriteSheetReport(*asked.reportFile,
                             NoneJoined(asked.request.paths,
                                        QStringLiteral("the join was stopped before it began")),
                             inputs.unreadable, ReportEnding(true, false), console.err);
        console.err << "orrindale: interrupted; the join was not finished.\n";
        console.err.flush();
        return true;
    };
    if (stoppedBeforeStart())
        return StepsFailed;
    if (!PrivateFolderMade(console.err))
        return BadUsage;
    // The readers the join will want start beside its own office, not after it.
    EarlyReaders readers(readerOffice, ReaderOfficesFor(asked.request.paths));
    asked.request.readerOffice = readers.factory();
    // Text inputs into a file the join writes need no office: none is started.
    if (JoinNeedsOffice(asked.request) && !OfficeConnected(office, console.err)) {
        if (asked.reportFile)
            WriteSheetReport(
                *asked.reportFile,
                NoneJoined(asked.request.paths, QStringLiteral("LibreOffice could not be reached")),
                inputs.unreadable, ReportEnding(false, true), console.err);
        return OfficeUnreachable;
    }

    // The join runs as a job; this thread shows its progress and reports and answers
    // the signals that ask the program to end: the join then ends after the office call
    // under way, cleaning up.
    if (stoppedBeforeStart())
        return StepsFailed;
    ConsolePrompts prompts(console.err, asked.verbose);
    JoinJob job(office, prompts);
    running = &job;
    const auto jobEnded = qScopeGuard([&running] { running = nullptr; });
    const JoinResult result = RunJob(job, asked.request, prompts, console);
    failures += result.failedSteps;
    // A file holding none of the sheets asked for failed no step, yet gave nothing.
    failures += static_cast<int>(
        std::count_if(result.notJoined.cbegin(), result.notJoined.cend(), IsMissingSheets));
    const std::optional<OutputFile>& output = asked.request.output;
    // Without an output nothing was to be stored.
    const bool stored = !output || StoreResult(*output, result, office, onExitSignal, console.err);
    if (!stored)
        ++failures;

    // A signal that came once the output was in place stopped nothing: the result is
    // whole where it was asked for.
    const bool interrupted = onExitSignal.signalled() && !(output && stored);
    if (asked.reportFile &&
        !WriteSheetReport(*asked.reportFile, result, inputs.unreadable,
                          ReportEnding(interrupted || result.stopped, !stored), console.err))
        ++failures;
    if (!interrupted && !result.stopped)
        PrintSummary(console.err, result, asked.request.mode, inputs.unreadable, inputs.listed,
                     stored);
    if (interrupted)
        console.err << "orrindale: interrupted; the join was not finished.\n";
    console.err.flush();
    if (interrupted)
        return StepsFailed;
    return failures == 0 ? Success : StepsFailed;
}
