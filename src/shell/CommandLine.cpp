/*
 * Runs a join without the window: it parses and checks the options, collects the input files from
 * paths, folders and standard input, and leaves out the unreadable ones. It then connects to the
 * office and drives the join engine, with reports and a progress line on standard error. When an
 * output file is named, the result is checked and stored through a staging file renamed over the
 * target, and the document is closed. Failures from every stage add up to one count that picks the
 * exit status, and an exit signal asks the driver to stop and makes the run end as failed.
 */
#include "CommandLine.h"

#include "ExitSignals.h"
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "common/PrivateFolder.h"
#include "common/Prompts.h"
#include "filelist/AddFolder.h"
#include "join/Calc.h"
#include "join/JoinDriver.h"
#include "join/OutputFormat.h"
#include "join/SheetExport.h"
#include "join/office/OfficeConnection.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These are the exit statuses the usage text and CommandLine.h promise; RunCommandLine returns
// them directly.
enum ExitStatus { Success = 0, StepsFailed = 1, BadUsage = 2, NoOffice = 3 };

// One stream over stderr is shared by all output here; it buffers, so callers flush wherever a
// line must appear before work goes on.
QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

// Printed to standard output by --help; the options it lists are the ones RunCommandLine
// registers.
const char* const Usage =
    "Usage: orrindale --sheet    [--output FILE [--force]] [--extension EXT] [--verbose] PATH...\n"
    "       orrindale --workbook [--output FILE [--force]] [--extension EXT] [--verbose] PATH...\n"
    "       orrindale --help | --version\n"
    "\n"
    "Joins spreadsheet files into one new spreadsheet document through LibreOffice.\n"
    "Without these options, the window opens.\n"
    "\n"
    "  --sheet            all rows of all sheets of all files, one file below the other,\n"
    "                     in one sheet\n"
    "  --workbook         one sheet per file, named after the file, holding its last sheet\n"
    "  --output FILE      store the result as FILE (.ods, .xlsx, .xls, or .csv with --sheet)\n"
    "                     and close it; without it the result stays open in the office\n"
    "  --force            replace FILE when it exists\n"
    "  --extension EXT    the files a folder adds (default: every file)\n"
    "  --verbose          print the report of every failed step, not only a file's first\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "PATH is a file or a folder (its whole tree is added; names starting with \"~\" and\n"
    "hidden folders are left out), or \"-\" to read one path per line from standard input.\n"
    "\n"
    "Environment: ORRINDALE_OFFICE=headless runs a private LibreOffice without a display;\n"
    "it ends with the program, so the result must be stored with --output.\n"
    "Exit status: 0 success, 1 some step failed, 2 bad usage, 3 LibreOffice not reachable.\n";

// Orrindale's own options; any of them on the command line means a join without window.
const char* const OwnOptions[] = {"sheet",     "workbook", "output", "force",
                                  "extension", "verbose",  "help",   "version"};

// Every usage fault ends here: the message and a hint go to stderr, and the exit status is 2.
int usageError(const QString& message) {
    err() << "orrindale: " << message << "\n"
          << "Try 'orrindale --help' for more information.\n";
    err().flush();
    return BadUsage;
}

// Reports and messages go to standard error; nothing asks anything. An input that
// cannot be joined gets one line in plain words; after a file's first failed step,
// the reports of the steps that then failed for the same file are folded into a count.
class ConsolePrompts : public Prompts {
public:
    explicit ConsolePrompts(bool verbose) : m_verbose(verbose) {}

    // With verbose off, further failures of the subject already reported are only counted; an
    // empty subject is never folded, so each of its failures shows in full.
    void reportStepFailure(const StepFailure& failure) override {
        if (!m_verbose && !failure.subject.isEmpty() && failure.subject == m_subject) {
            ++m_folded;
            return;
        }
        // A new subject first closes the count of the previous one, then takes its place.
        endOfFile();
        m_subject = failure.subject;
        if (!m_verbose && !failure.plainReason.isEmpty()) {
            // The input is unusable: its one line says all, nothing follows it.
            err() << "orrindale: " << failure.subject << ": " << failure.plainReason << "\n";
            err().flush();
            // Marks the subject so that endOfFile says nothing of its later folded failures, since
            // the plain line already told that the input is unusable.
            m_unusable = true;
            return;
        }
        // Verbose mode, or a failure without a plain reason, prints the whole report.
        showErrorReport(failure.reportText());
    }

    // A file's steps are over: the count of its folded reports is told.
    void endOfFile() {
        // Called from each progress report, for each new subject, and once after the run; it also
        // resets the subject so the next file's first failure is shown.
        if (m_folded > 0 && !m_unusable)
            err() << "orrindale: " << m_folded << (m_folded == 1 ? " later step" : " later steps")
                  << " for the same file failed as well (--verbose shows "
                  << (m_folded == 1 ? "it" : "them") << ").\n";
        m_folded = 0;
        m_unusable = false;
        m_subject.clear();
        err().flush();
    }

    void showErrorReport(const QString& text) override {
        err() << PlainLineEnds(text) << "\n\n";
        err().flush();
    }
    void showMessage(const QString& text) override {
        // The closing "Done." is not printed; every other message is.
        if (text != QStringLiteral("Done."))
            err() << text << "\n";
        err().flush();
    }
    // Nothing is asked on the console: every question gets no, and the text, file and folder
    // questions get empty answers.
    bool askYesNo(const QString&) override { return false; }
    QString askText(const QString&, const QString&) override { return {}; }
    QStringList askOpenFileNames(const QString&, const QStringList&) override { return {}; }
    QString askFolder(const QString&) override { return {}; }
    void openUrl(const QUrl&) override {}

private:
    bool m_verbose;
    QString m_subject;
    int m_folded = 0;
    bool m_unusable = false;
};

// A file as the system knows it: the same file has the same device and inode,
// whatever path, link or "." and ".." lead to it.
struct FileIdentity {
    QString canonicalPath;
    dev_t device = 0;
    ino_t inode = 0;
    bool exists = false;

    // stat follows symbolic links, so a link and its target share device and inode.
    explicit FileIdentity(const QString& path) {
        const QFileInfo info(path);
        struct stat status = {};
        if (::stat(QFile::encodeName(path).constData(), &status) == 0) {
            exists = true;
            device = status.st_dev;
            inode = status.st_ino;
            canonicalPath = info.canonicalFilePath();
        } else {
            // Not there yet: its folder's real path and its name.
            const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
            // When even the folder cannot be resolved, the absolute path is used as it stands, so
            // the comparison falls back to the plain text.
            canonicalPath = (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') +
                            info.fileName();
        }
    }

    bool sameAs(const FileIdentity& other) const {
        // Two existing files compare by device and inode; if either is missing, the canonical
        // paths are compared instead, as for an output not yet created set against an input path.
        if (exists && other.exists)
            return device == other.device && inode == other.inode;
        return canonicalPath == other.canonicalPath;
    }
};

// Why an input cannot be read, in the system's words; "" when it can.
QString unreadableReason(const QString& path) {
    // The file is opened and closed at once: only whether the open succeeds matters, and errno's
    // text is the reason.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return {};
}

struct CollectedFiles {
    QStringList files;
    QStringList named; // those the arguments name themselves, not found in a folder
};

// The files the arguments name, in order; unreadable folders are reported. A file a
// folder scan finds that is the output itself is never an input.
CollectedFiles collectPaths(const QStringList& arguments, QString extension,
                            const std::optional<FileIdentity>& output, int& failures) {
    if (extension.startsWith(QLatin1Char('.')))
        extension.remove(0, 1); // ".ods" means what "ods" means
    // An empty extension or "*" becomes "*.*"; "ods" becomes "*.ods".
    const QString pattern = extension.isEmpty() || extension == QStringLiteral("*")
                                ? QStringLiteral("*.*")
                                : QStringLiteral("*.") + extension;
    QStringList given;
    for (const QString& argument : arguments) {
        if (argument != QStringLiteral("-")) {
            given.append(argument);
            continue;
        }
        // "-" reads standard input to its end, one path per line, skipping blank lines; the lines
        // are kept untrimmed.
        QTextStream in(stdin);
        QString line;
        while (in.readLineInto(&line)) {
            if (!line.trimmed().isEmpty())
                given.append(line);
        }
    }
    CollectedFiles collected;
    for (const QString& path : std::as_const(given)) {
        // Anything that is not a folder, even a missing path, is taken as a file; readableInputs
        // checks it later.
        if (!QFileInfo(path).isDir()) {
            collected.files.append(path);
            // Only these go into named, so RunCommandLine can refuse an output equal to one of
            // them, while a folder find that is the output is simply dropped below.
            collected.named.append(path);
            continue;
        }
        QStringList unreadable;
        for (const QString& file : FolderTreeFiles(path, pattern, &unreadable)) {
            if (!output || !FileIdentity(file).sameAs(*output))
                collected.files.append(file);
        }
        // Each unreadable folder counts as one failure, so the run ends with status 1 even if the
        // other files join.
        for (const QString& folder : std::as_const(unreadable)) {
            err() << "orrindale: the folder " << folder
                  << " cannot be read; its files were left out.\n";
            ++failures;
        }
    }
    return collected;
}

// The inputs that can be read; each one that cannot gets one line naming it.
QStringList readableInputs(const QStringList& files, int& failures) {
    QStringList readable;
    for (const QString& file : files) {
        const QString reason = unreadableReason(file);
        if (reason.isEmpty()) {
            readable.append(file);
        } else {
            err() << "orrindale: " << file << ": " << reason << "\n";
            ++failures;
        }
    }
    err().flush();
    return readable;
}

class ProgressPrinter {
public:
    // On a terminal the progress is redrawn in one line; otherwise one plain line per file is
    // printed, which suits logs.
    ProgressPrinter() : m_terminal(::isatty(fileno(stderr)) == 1) {}

    void operator()(const JoinProgress& progress) {
        // A fileIndex of 0 only moves a terminal's cursor to a new line, leaving the last bar
        // standing; elsewhere it prints nothing.
        if (progress.fileIndex == 0) {
            if (m_terminal)
                err() << "\n";
        } else if (m_terminal) {
            const int width = 30;
            const int filled = int(progress.percent / 100 * width);
            // The carriage return goes back to the start of the line, and ESC [K clears what a
            // longer earlier line left after it; names are cut to 40 characters.
            err() << "\r[" << QString(filled, QLatin1Char('#'))
                  << QString(width - filled, QLatin1Char(' ')) << "] " << progress.fileIndex << "/"
                  << progress.fileCount << " " << QFileInfo(progress.path).fileName().left(40)
                  << "\x1b[K";
        } else {
            err() << "[" << progress.fileIndex << "/" << progress.fileCount << "] " << progress.path
                  << "\n";
        }
        err().flush();
    }

private:
    bool m_terminal;
};

bool storeResult(Calc::Document& document, const QString& output, const OutputFormat& format) {
    // Stored beside the target under a short name first, then renamed over it, so a
    // failed store never costs an existing file. After a kill, the watcher removes the
    // part and the office's lock file for it.
    const QFileInfo target(output);
    // The process id keeps this staging name apart from other runs storing into the same folder.
    const QString name = QStringLiteral(".orrindale-%1.part").arg(::getpid());
    const QString staging = target.absolutePath() + QLatin1Char('/') + name;
    const QString lock =
        target.absolutePath() + QStringLiteral("/.~lock.") + name + QLatin1Char('#');
    RemoveOnExit(staging);
    RemoveOnExit(lock);
    bool stored = false;
    try {
        Calc::PropertyList arguments{
            Calc::NewPropertyValue(QStringLiteral("FilterName"), format.filter),
            Calc::NewPropertyValue(QStringLiteral("Overwrite"), true)};
        if (!format.options.isEmpty())
            arguments.append(
                Calc::NewPropertyValue(QStringLiteral("FilterOptions"), format.options));
        document.storeToURL(Calc::FileUrl(staging), arguments);
        // rename replaces the target in one step on one file system, which is why the part is
        // placed in the target's folder.
        if (::rename(QFile::encodeName(staging).constData(),
                     QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            throw OrrindaleError(QStringLiteral("The result could not be moved to %1: %2")
                                     .arg(output, QString::fromLocal8Bit(std::strerror(errno))));
        stored = true;
    } catch (const OrrindaleError& e) {
        // Any failure, in the store or in the rename, removes the part and leaves the target
        // untouched.
        QFile::remove(staging);
        err() << "orrindale: the result could not be stored: " << e.description() << "\n";
    }
    ForgetRemoveOnExit(staging);
    ForgetRemoveOnExit(lock);
    return stored;
}

// Whether the result may be stored at all: never an unfinished join, an empty one,
// or one the format would cut. Says why not.
bool worthStoring(const JoinDriver::Result& result, const OutputFormat& format) {
    // A stopped run, a lost office or a missing document fails here without a line of its own; an
    // interruption is told at the end of RunCommandLine.
    if (result.stopped || result.officeLost || !result.document)
        return false;
    if (result.extent.cellsWritten == 0) {
        err() << "orrindale: no input contributed a cell; nothing was stored.\n";
        return false;
    }
    // FormatShortfall says what part of the extent the format cannot hold; an empty answer means
    // it all fits.
    const QString shortfall = FormatShortfall(format, result.extent);
    if (!shortfall.isEmpty()) {
        err() << "orrindale: " << shortfall << "\n";
        return false;
    }
    return true;
}

} // namespace

// Skips the program name and stops at "--", after which every argument is a path.
bool WantsCommandLine(const QStringList& arguments) {
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QStringLiteral("--"))
            break;
        QString name = argument;
        // Both "--sheet" and "-sheet" count, as the parser reads single-dash words as long
        // options; "--output=x.ods" is cut to "output".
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

int RunCommandLine(const QStringList& arguments) {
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
    parser.addOptions({sheet, workbook, output, extension, force, verbose, help, version});
    // Makes "-sheet" mean "--sheet", matching what WantsCommandLine accepted.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // parse, unlike process, does not end the program on an error but returns its text for
    // usageError.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    if (parser.isSet(help)) {
        QTextStream(stdout) << Usage;
        return Success;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << "orrindale " << ORRINDALE_VERSION << "\n";
        return Success;
    }
    // Neither mode, or both, is a usage error.
    if (parser.isSet(sheet) == parser.isSet(workbook))
        return usageError(QStringLiteral("choose one of --sheet and --workbook"));
    const JoinMode mode = parser.isSet(sheet) ? JoinMode::OneSheet : JoinMode::Workbook;
    // The parser accepts a value option more than once and value() gives only the last, so repeats
    // are refused.
    for (const QCommandLineOption& once : {output, extension}) {
        if (parser.values(once).size() > 1)
            return usageError(QStringLiteral("--%1 is given more than once").arg(once.names()[0]));
    }
    if (parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("no PATH given"));
    if (parser.isSet(force) && !parser.isSet(output))
        return usageError(QStringLiteral("--force replaces the output file: add --output FILE"));
    if (!parser.isSet(output) && OfficeKindFromEnvironment() == OfficeKind::Headless)
        return usageError(QStringLiteral("the headless office ends with the program, taking an "
                                         "unstored result with it: add --output FILE"));

    const QString outputFile = parser.value(output);
    std::optional<OutputFormat> format;
    std::optional<FileIdentity> outputIdentity;
    if (parser.isSet(output)) {
        // OutputFormatFor picks the format from outputFile; an unknown one gives no format.
        format = OutputFormatFor(outputFile);
        if (!format)
            return usageError(
                QStringLiteral("unknown output format: %1 (use .ods, .xlsx, .xls or .csv)")
                    .arg(outputFile));
        if (mode == JoinMode::Workbook && format->filter == QString::fromUtf8(CsvFilterName))
            return usageError(
                QStringLiteral("a .csv file holds one sheet: use --sheet, or another format"));
        // Checked before any work, so a refused overwrite costs no join; with --force, the rename
        // later replaces the file.
        if (QFileInfo::exists(outputFile) && !parser.isSet(force))
            return usageError(
                QStringLiteral("%1 exists; add --force to replace it").arg(outputFile));
        // Taken now, before collecting, so the folder scans can drop the output and the named
        // inputs can be compared against it.
        outputIdentity.emplace(outputFile);
    }

    // The count gathers unreadable folders and inputs, the driver's failed steps and a failed
    // store; any of them makes the exit status 1.
    int failures = 0;
    const CollectedFiles collected = collectPaths(
        parser.positionalArguments(), parser.value(extension), outputIdentity, failures);
    if (outputIdentity) {
        // Never store over an input, whatever path names it.
        for (const QString& input : collected.named) {
            // Device and inode catch the same file under another path or link; a missing output
            // compares by its canonical path.
            if (FileIdentity(input).sameAs(*outputIdentity))
                return usageError(QStringLiteral("the output %1 is also an input (%2); choose "
                                                 "another output file")
                                      .arg(outputFile, input));
        }
    }
    const QStringList files = readableInputs(collected.files, failures);
    // Nothing to join is a failed run, not bad usage.
    if (files.isEmpty()) {
        err() << "orrindale: no files to join.\n";
        return StepsFailed;
    }

    std::unique_ptr<Calc::Office> office = CreateOffice(OfficeKindFromEnvironment());
    try {
        // Errors from PrivateFolder, like a failed connect, end with status 3.
        PrivateFolder();
        office->connect(60000);
    } catch (const OrrindaleError& e) {
        err() << "orrindale: " << e.description() << "\n";
        return NoOffice;
    }

    ConsolePrompts prompts(parser.isSet(verbose));
    ProgressPrinter printer;
    JoinDriver driver(*office, prompts);
    bool interrupted = false;
    // Installed only once the driver exists; the handler runs from the event loop, not from the
    // signal handler, so it may call the driver.
    OnExitSignal([&] {
        interrupted = true;
        driver.requestStop(); // ends after the office call under way, cleaning up
    });
    // Each progress report first closes the previous file's folded-failure count, so that count
    // prints before the next file's progress.
    const JoinDriver::Result result = driver.run(files, mode,
                                                 [&](const JoinProgress& p) {
                                                     prompts.endOfFile();
                                                     printer(p);
                                                 },
                                                 {});
    // Closes the count of the last file, which no later progress report would close.
    prompts.endOfFile();
    failures += result.failedSteps;
    // Without --output nothing is stored, and the document stays open in the office.
    if (format) {
        // An unfinished, empty or cut result is not stored: it would look complete.
        if (!worthStoring(result, *format) || !storeResult(*result.document, outputFile, *format))
            ++failures;
        // Closed whether or not it was stored; a failing close is ignored because the outcome is
        // already decided.
        if (result.document) {
            try {
                result.document->close();
            } catch (const OrrindaleError&) {
            }
        }
    }
    err().flush();
    // An interruption fails the run even when every finished step succeeded.
    if (interrupted) {
        err() << "orrindale: interrupted; the join was not finished.\n";
        return StepsFailed;
    }
    return failures == 0 ? Success : StepsFailed;
}
