#include "cli/CommandLine.h"

#include "calc/Calc.h"
#include "cli/ConsolePrompts.h"
#include "cli/EarlyReaders.h"
#include "cli/InputFiles.h"
#include "cli/ResultStore.h"
#include "common/CommonRoutines.h"
#include "common/Errors.h"
#include "common/ExitSignals.h"
#include "common/Logging.h"
#include "common/PrivateFolder.h"
#include "join/JoinJob.h"
#include "join/JoinTypes.h"
#include "join/OutputFormat.h"
#include "reading/CsvFilter.h"
#include "reading/ReadAhead.h"
#include "resultfile/ResultFile.h"
#include "resultfile/XlsxFile.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QFileInfo>
#include <QTextStream>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

// How long the command line waits for the office to answer.
constexpr int OfficeWaitMs = 60000;

const char* const Usage =
    "Usage: orrindale --sheet    [--keep-types] [--header-once] [--source-column]\n"
    "                            [--output FILE [--force]] [--extension EXT] [--verbose]\n"
    "                            [--null] PATH...\n"
    "       orrindale --workbook [--keep-types]\n"
    "                            [--output FILE [--force]] [--extension EXT] [--verbose]\n"
    "                            [--null] PATH...\n"
    "       orrindale --help | --version\n"
    "\n"
    "Joins spreadsheet files into one new spreadsheet document through LibreOffice.\n"
    "Without these options, the window opens.\n"
    "\n"
    "  --sheet            all rows of all sheets of all files, one file below the other,\n"
    "                     in one sheet\n"
    "  --workbook         one sheet per file, named after the file, holding its last sheet\n"
    "  --keep-types       cells keep their type, value and number format (numbers stay\n"
    "                     numbers, dates dates); formulas arrive as their values. Without\n"
    "                     it every cell arrives as a text cell showing what its input showed\n"
    "  --header-once      (--sheet) the first row of each sheet is its header: one header\n"
    "                     row at the top, each column under the column of the same header\n"
    "  --source-column    (--sheet) \"File\" and \"Sheet\" columns at the left of every row,\n"
    "                     naming where the row came from\n"
    "  --output FILE      store the result as FILE (.ods, .xlsx, .xls, or .csv with --sheet)\n"
    "                     and close it; without it the result stays open in the office\n"
    "  --force            replace FILE when it exists\n"
    "  --extension EXT    the files a folder adds (default: every file)\n"
    "  --verbose          print the report of every failed step, not only a file's first\n"
    "  -0, --null         the paths on standard input (\"-\") are separated by NUL, as\n"
    "                     find -print0 writes them (a list holding a NUL is read so anyway)\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "PATH is a file or a folder (its whole tree is added; names starting with \"~\",\n"
    "hidden files and hidden folders are left out), or \"-\" to read one path per line\n"
    "from standard input.\n"
    "\n"
    "Environment: ORRINDALE_OFFICE=headless runs a private LibreOffice without a display;\n"
    "it ends with the program, so the result must be stored with --output.\n"
    "Exit status: 0 success, 1 some step failed, 2 bad usage, 3 LibreOffice not reachable.\n";

// Orrindale's own options; any of them on the command line means a join without window.
const char* const OwnOptions[] = {
    "sheet",   "workbook",   "output",      "force",         "extension", "verbose", "help",
    "version", "keep-types", "header-once", "source-column", "null",      "0"};

int usageError(QTextStream& err, const QString& message) {
    err << "orrindale: " << message << "\n"
        << "Try 'orrindale --help' for more information.\n";
    err.flush();
    return BadUsage;
}

// The last line of a join that joined anything: how many files of those listed, how
// many rows or sheets, and which files gave nothing, and why.
void PrintSummary(QTextStream& err, const JoinResult& result, JoinMode mode,
                  const QList<NotJoined>& unreadable, qsizetype listed, bool stored) {
    const QList<NotJoined> notJoined = unreadable + result.notJoined;
    const qsizetype joined = result.filesDone - result.notJoined.size();
    if (joined <= 0)
        return;
    qint64 rows = 0;
    for (const int sheetRows : result.extent.sheetRows)
        rows += sheetRows;
    // Each sheet a workbook left out, named once per file, before the count of them.
    for (const QString& line : SheetsLeftOutLines(result.sheetsLeftOut, 1000))
        err << "orrindale: " << line << "\n";
    const qsizetype sheets = result.extent.sheetRows.size();
    err << "orrindale: joined " << joined << " of " << listed << " files, "
        << (mode == JoinMode::OneSheet ? QStringLiteral("%1 rows").arg(rows)
            : result.sheetsLeftOut.isEmpty()
                ? QStringLiteral("%1 sheets").arg(sheets)
                : QStringLiteral("%1 of %2 sheets").arg(sheets).arg(result.inputSheets));
    if (!notJoined.isEmpty()) {
        QStringList names;
        for (const NotJoined& file : notJoined)
            names.append(QStringLiteral("%1 (%2)").arg(FileNameOf(file.path), file.reason));
        err << "; not joined: " << names.join(QStringLiteral(", "));
    }
    if (!stored)
        err << "; nothing was stored";
    if (!result.shortenedSheets.isEmpty()) {
        QStringList names;
        for (const ShortenedSheet& sheet : result.shortenedSheets)
            names.append(QStringLiteral("\"%1\" (%2)").arg(sheet.name, FileNameOf(sheet.path)));
        err << "; sheet names shortened to fit the format: " << names.join(QStringLiteral(", "));
    }
    err << "\n";
}

class ProgressPrinter {
public:
    ProgressPrinter(QTextStream& err, bool terminal) : m_err(err), m_terminal(terminal) {}

    void operator()(const JoinProgress& progress) {
        if (progress.writing && !m_terminal)
            return; // a log gets a line per file
        if (progress.fileIndex == 0) {
            if (m_terminal)
                m_err << "\n";
        } else if (m_terminal) {
            const int width = 30;
            const int filled = static_cast<int>(progress.percent / 100 * width);
            m_err << "\r[" << QString(filled, QLatin1Char('#'))
                  << QString(width - filled, QLatin1Char(' ')) << "] " << progress.fileIndex << "/"
                  << progress.fileCount << " "
                  << (progress.path.isEmpty() ? QStringLiteral("writing the rows")
                                              : QFileInfo(progress.path).fileName().left(40))
                  << "\x1b[K";
        } else {
            m_err << "[" << progress.fileIndex << "/" << progress.fileCount << "] " << progress.path
                  << "\n";
        }
        m_err.flush();
    }

private:
    QTextStream& m_err;
    bool m_terminal;
};

} // namespace

bool WantsCommandLine(const QStringList& arguments) {
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QStringLiteral("--"))
            break;
        QString name = argument;
        if (name.startsWith(QStringLiteral("--")))
            name.remove(0, 2);
        else if (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        else
            continue;
        name = name.section(QLatin1Char('='), 0, 0);
        for (const char* own : OwnOptions) {
            if (name == QLatin1String(own))
                return true;
        }
    }
    return false;
}

int RunCommandLine(const QStringList& arguments, Console& console, Calc::Office& office,
                   const std::function<std::unique_ptr<Calc::Office>()>& readerOffice) {
    QCommandLineParser parser;
    const QCommandLineOption sheet(QStringLiteral("sheet"));
    const QCommandLineOption workbook(QStringLiteral("workbook"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption extension(QStringLiteral("extension"), QString(),
                                       QStringLiteral("EXT"));
    const QCommandLineOption force(QStringLiteral("force"));
    const QCommandLineOption verbose(QStringLiteral("verbose"));
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption keepTypes(QStringLiteral("keep-types"));
    const QCommandLineOption headerOnce(QStringLiteral("header-once"));
    const QCommandLineOption sourceColumn(QStringLiteral("source-column"));
    const QCommandLineOption nullSeparated(
        QStringList{QStringLiteral("0"), QStringLiteral("null")});
    parser.addOptions({sheet, workbook, output, extension, force, verbose, help, version, keepTypes,
                       headerOnce, sourceColumn, nullSeparated});
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(arguments)) {
        // A file whose name starts with "-" reads as an option: say how to name it.
        for (const QString& argument : arguments.mid(1)) {
            if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1 &&
                QFileInfo::exists(argument))
                return usageError(
                    console.err,
                    QStringLiteral("%1 is taken for an option; to join the file of that name, "
                                   "put -- before it (-- %1) or write ./%1")
                        .arg(argument));
        }
        return usageError(console.err, parser.errorText());
    }
    if (parser.isSet(help)) {
        console.out << Usage;
        console.out.flush();
        return Success;
    }
    if (parser.isSet(version)) {
        console.out << "orrindale " << ORRINDALE_VERSION << "\n";
        console.out.flush();
        return Success;
    }
    if (parser.isSet(sheet) == parser.isSet(workbook))
        return usageError(console.err, QStringLiteral("choose one of --sheet and --workbook"));
    // A misspelt office must not send the join to whatever office listens on the
    // desktop's pipe.
    const QString officeKind = qEnvironmentVariable("ORRINDALE_OFFICE");
    if (!officeKind.isEmpty() && officeKind != QStringLiteral("desktop") &&
        officeKind != QStringLiteral("headless"))
        return usageError(console.err,
                          QStringLiteral("ORRINDALE_OFFICE is \"%1\"; it must be \"desktop\" or "
                                         "\"headless\" (or unset, for desktop)")
                              .arg(officeKind));
    const JoinMode mode = parser.isSet(sheet) ? JoinMode::OneSheet : JoinMode::Workbook;
    for (const QCommandLineOption& oneSheetOnly : {headerOnce, sourceColumn}) {
        if (mode == JoinMode::Workbook && parser.isSet(oneSheetOnly))
            return usageError(
                console.err,
                QStringLiteral("--%1 works with --sheet only").arg(oneSheetOnly.names()[0]));
    }
    JoinOptions options{parser.isSet(keepTypes), parser.isSet(headerOnce),
                        parser.isSet(sourceColumn)};
    for (const QCommandLineOption& once : {output, extension}) {
        if (parser.values(once).size() > 1)
            return usageError(console.err,
                              QStringLiteral("--%1 is given more than once").arg(once.names()[0]));
    }
    if (parser.positionalArguments().isEmpty())
        return usageError(console.err, QStringLiteral("no PATH given"));
    if (parser.isSet(force) && !parser.isSet(output))
        return usageError(console.err,
                          QStringLiteral("--force replaces the output file: add --output FILE"));
    if (!parser.isSet(output) && office.isHeadless())
        return usageError(console.err,
                          QStringLiteral("the headless office ends with the program, taking an "
                                         "unstored result with it: add --output FILE"));

    const QString outputFile = parser.value(output);
    std::optional<OutputFormat> format;
    std::optional<FileIdentity> outputIdentity;
    if (parser.isSet(output)) {
        format = OutputFormatFor(outputFile);
        if (!format)
            return usageError(
                console.err,
                QStringLiteral("unknown output format: %1 (use .ods, .xlsx, .xls or .csv)")
                    .arg(outputFile));
        if (mode == JoinMode::Workbook && format->filter == QString::fromUtf8(CsvFilterName))
            return usageError(
                console.err,
                QStringLiteral("a .csv file holds one sheet: use --sheet, or another format"));
        // A link that leads nowhere is a file of the user's too.
        const QFileInfo target(outputFile);
        if (target.isDir())
            return usageError(console.err,
                              QStringLiteral("%1 is a folder; --output names the file to store "
                                             "the result in")
                                  .arg(outputFile));
        if ((target.exists() || target.isSymLink()) && !parser.isSet(force))
            return usageError(
                console.err,
                QStringLiteral("%1 exists; add --force to replace it").arg(outputFile));
        // Said before the join, not after it: a missing folder is not made.
        const QString problem = OutputFolderProblem(outputFile);
        if (!problem.isEmpty()) {
            console.err << "orrindale: " << problem << "\n";
            console.err.flush();
            return BadUsage;
        }
        outputIdentity.emplace(outputFile);
    }

    int failures = 0;
    const CollectedFiles collected =
        CollectInputFiles(parser.positionalArguments(), parser.value(extension), outputIdentity,
                          console.in, console.err, failures, parser.isSet(nullSeparated));
    if (outputIdentity) {
        // Never store over an input, whatever path names it.
        for (const QString& input : collected.named) {
            if (FileIdentity(input).sameAs(*outputIdentity))
                return usageError(console.err,
                                  QStringLiteral("the output %1 is also an input (%2); choose "
                                                 "another output file")
                                      .arg(outputFile, input));
        }
    }
    QList<NotJoined> unreadable;
    const QStringList files = ReadableInputs(collected.files, console.err, failures, unreadable);
    if (files.isEmpty()) {
        console.err << "orrindale: no files to join.\n";
        console.err.flush();
        return StepsFailed;
    }

    try {
        PrivateFolder();
    } catch (const OrrindaleError& e) {
        // The environment's fault, not the office's: set TMPDIR to a writable folder.
        console.err << "orrindale: " << e.description() << " (set TMPDIR to a writable folder)\n";
        console.err.flush();
        return BadUsage;
    }
    // The readers the join will want start beside its own office, not after it.
    EarlyReaders readers(readerOffice, ReadAhead::ReadersForInputs(files));
    JoinRequest request{files, mode, options, {}, format.has_value(), readers.factory()};
    // Excel's formats keep short sheet names: the join shortens them itself, and says
    // which.
    if (format)
        request.options.sheetNameLimit = format->sheetNameLimit;
    // A plain join stored as .csv, .ods or .xlsx is written by the join itself: the
    // office makes no document and stores nothing. (An .xlsx workbook keeps a file open
    // per sheet until it is written: one of more sheets than that is the office's.) So is
    // one sheet keeping types as .ods or .xlsx; a typed workbook is copied by the office.
    const bool typedSheetFile = request.options.keepTypes && mode == JoinMode::OneSheet &&
                                ResultFileFormatFor(outputFile).has_value();
    const bool fileWrittenByJoin =
        format && format->writtenByJoin && (!request.options.keepTypes || typedSheetFile) &&
        (ResultFileFormatFor(outputFile) != ResultFileFormat::Xlsx || mode == JoinMode::OneSheet ||
         collected.files.size() < XlsxFile::sheetsWithinOpenFiles());
    // Text inputs into a file the join writes need no office: none is started. Types
    // kept need it for their number formats.
    if (JoinNeedsOffice(files, fileWrittenByJoin && !request.options.keepTypes)) {
        try {
            office.connect(OfficeWaitMs);
        } catch (const OrrindaleError& e) {
            console.err << "orrindale: " << e.description() << "\n";
            console.err.flush();
            return OfficeUnreachable;
        }
    }

    // The join runs as a job; this thread shows its progress and reports and answers
    // the signals that ask the program to end.
    ConsolePrompts prompts(console.err, parser.isSet(verbose));
    ProgressPrinter printer(console.err, console.errIsTerminal);
    JoinJob job(office, prompts);
    if (fileWrittenByJoin)
        request.resultFile = WrittenResultPath(*format);
    QEventLoop loop;
    JoinResult result;
    QObject::connect(&job, &JoinJob::progressed, &loop, [&](const JoinProgress& p) {
        if (!p.writing)
            prompts.endOfFile();
        printer(p);
    });
    QObject::connect(&job, &JoinJob::finished, &loop, [&](const JoinResult& ended) {
        result = ended;
        loop.quit();
    });
    bool interrupted = false;
    bool stored = true; // or nothing was to be stored
    const ExitSignalHandler onExitSignal([&] {
        interrupted = true;
        job.requestStop(); // ends after the office call under way, cleaning up
    });
    job.start(request);
    loop.exec();
    prompts.endOfFile();
    failures += result.failedSteps;
    if (format) {
        // An unfinished, empty or cut result is not stored: it would look complete.
        // A signal that came while the office stored ends the store before the rename.
        const auto stopped = [&onExitSignal] { return onExitSignal.signalled(); };
        // This thread waits in the office's store: a signal meanwhile ends the private
        // office at once (the result is thrown away), so the program ends within moments.
        std::atomic_bool storing{true};
        stored = false;
        std::thread cutShort([&] {
            while (storing && !onExitSignal.signalled())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (storing)
                office.endIfPrivate();
        });
        if (stopped() || !WorthStoring(result, *format, console.err) ||
            !(result.fileWritten
                  ? PlaceWrittenResult(outputFile, *format, console.err, stopped)
                  : StoreResult(*result.document, outputFile, *format, console.err, stopped)))
            ++failures;
        else
            stored = true;
        storing = false;
        cutShort.join();
        if (fileWrittenByJoin)
            QFile::remove(WrittenResultPath(*format)); // when it was not placed
        if (result.document) {
            try {
                result.document->close();
            } catch (const OrrindaleError& e) {
                // Stored or not, the result is no longer needed; the office may have gone.
                qCInfo(lcCli) << "the result could not be closed:" << e.description();
            }
        }
    }
    interrupted = interrupted || onExitSignal.signalled();
    if (!interrupted && !result.stopped)
        PrintSummary(console.err, result, mode, unreadable, collected.files.size(), stored);
    if (interrupted)
        console.err << "orrindale: interrupted; the join was not finished.\n";
    console.err.flush();
    if (interrupted)
        return StepsFailed;
    return failures == 0 ? Success : StepsFailed;
}
