#include "CommandLine.h"

#include "ExitSignals.h"
#include "common/Errors.h"
#include "common/Prompts.h"
#include "filelist/AddFolder.h"
#include "join/Calc.h"
#include "join/JoinDriver.h"
#include "join/SheetExport.h"
#include "join/office/OfficeConnection.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace {

enum ExitStatus { Success = 0, StepsFailed = 1, BadUsage = 2, NoOffice = 3 };

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

const char* const Usage =
    "Usage: orrindale --sheet    [--output FILE [--force]] [--extension EXT] PATH...\n"
    "       orrindale --workbook [--output FILE [--force]] [--extension EXT] PATH...\n"
    "       orrindale --help | --version\n"
    "\n"
    "Joins spreadsheet files into one new spreadsheet document through LibreOffice.\n"
    "Without arguments, the window opens.\n"
    "\n"
    "  --sheet            all rows of all sheets of all files, one file below the other,\n"
    "                     in one sheet\n"
    "  --workbook         one sheet per file, named after the file, holding its last sheet\n"
    "  --output FILE      store the result as FILE (.ods, .xlsx, .xls, or .csv with --sheet)\n"
    "                     and close it; without it the result stays open in the office\n"
    "  --force            replace FILE when it exists\n"
    "  --extension EXT    the files a folder adds (default: every file)\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "PATH is a file or a folder (its whole tree is added; names starting with \"~\" and\n"
    "hidden folders are left out), or \"-\" to read one path per line from standard input.\n"
    "\n"
    "Environment: ORRINDALE_OFFICE=headless runs a private LibreOffice without a display.\n"
    "Exit status: 0 success, 1 some step failed, 2 bad usage, 3 LibreOffice not reachable.\n";

int usageError(const QString& message) {
    err() << "orrindale: " << message << "\n"
          << "Try 'orrindale --help' for more information.\n";
    err().flush();
    return BadUsage;
}

// Reports and messages go to standard error; nothing asks anything.
class ConsolePrompts : public Prompts {
public:
    void showErrorReport(const QString& text) override {
        err() << PlainLineEnds(text) << "\n\n";
        err().flush();
    }
    void showMessage(const QString& text) override {
        if (text != QStringLiteral("Done."))
            err() << text << "\n";
        err().flush();
    }
    bool askYesNo(const QString&) override { return false; }
    QString askText(const QString&, const QString&) override { return {}; }
    QStringList askOpenFileNames(const QString&, const QStringList&) override { return {}; }
    QString askFolder(const QString&) override { return {}; }
    void openUrl(const QUrl&) override {}
};

struct OutputFormat {
    QString filter;
    QString options;
};

std::optional<OutputFormat> formatFor(const QString& file) {
    const QString suffix = QFileInfo(file).suffix().toLower();
    if (suffix == QStringLiteral("ods"))
        return OutputFormat{QStringLiteral("calc8"), {}};
    if (suffix == QStringLiteral("xlsx"))
        return OutputFormat{QStringLiteral("Calc Office Open XML"), {}};
    if (suffix == QStringLiteral("xls"))
        return OutputFormat{QStringLiteral("MS Excel 97"), {}};
    if (suffix == QStringLiteral("csv"))
        return OutputFormat{QString::fromUtf8(CsvFilterName), QString::fromUtf8(CsvFilterOptions)};
    return std::nullopt;
}

// The files the arguments name, in order; unreadable folders are reported.
QStringList collectPaths(const QStringList& arguments, const QString& extension, int& failures) {
    const QString pattern = extension.isEmpty() || extension == QStringLiteral("*")
                                ? QStringLiteral("*.*")
                                : QStringLiteral("*.") + extension;
    QStringList named;
    for (const QString& argument : arguments) {
        if (argument != QStringLiteral("-")) {
            named.append(argument);
            continue;
        }
        QTextStream in(stdin);
        QString line;
        while (in.readLineInto(&line)) {
            if (!line.isEmpty())
                named.append(line);
        }
    }
    QStringList files;
    for (const QString& path : std::as_const(named)) {
        if (!QFileInfo(path).isDir()) {
            files.append(path);
            continue;
        }
        QStringList unreadable;
        files += FolderTreeFiles(path, pattern, &unreadable);
        for (const QString& folder : std::as_const(unreadable)) {
            err() << "orrindale: the folder " << folder
                  << " cannot be read; its files were left out.\n";
            ++failures;
        }
    }
    return files;
}

class ProgressPrinter {
public:
    ProgressPrinter() : m_terminal(::isatty(fileno(stderr)) == 1) {}

    void operator()(const JoinProgress& progress) {
        if (progress.fileIndex == 0) {
            if (m_terminal)
                err() << "\n";
        } else if (m_terminal) {
            const int width = 30;
            const int filled = int(progress.percent / 100 * width);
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
    // Stored beside the target first, so a failed store never costs an existing file.
    const QFileInfo target(output);
    const QString staging = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                            QStringLiteral(".orrindale-part");
    try {
        Calc::PropertyList arguments{
            Calc::NewPropertyValue(QStringLiteral("FilterName"), format.filter),
            Calc::NewPropertyValue(QStringLiteral("Overwrite"), true)};
        if (!format.options.isEmpty())
            arguments.append(
                Calc::NewPropertyValue(QStringLiteral("FilterOptions"), format.options));
        document.storeToURL(Calc::FileUrl(staging), arguments);
        if (::rename(QFile::encodeName(staging).constData(),
                     QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
            throw OrrindaleError(
                QStringLiteral("The result could not be moved to %1.").arg(output));
        return true;
    } catch (const OrrindaleError& e) {
        QFile::remove(staging);
        err() << "orrindale: the result could not be stored: " << e.description() << "\n";
        return false;
    }
}

} // namespace

bool WantsCommandLine(int argc) {
    return argc > 1;
}

int RunCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption sheet(QStringLiteral("sheet"));
    const QCommandLineOption workbook(QStringLiteral("workbook"));
    const QCommandLineOption output(QStringLiteral("output"), QString(), QStringLiteral("FILE"));
    const QCommandLineOption extension(QStringLiteral("extension"), QString(),
                                       QStringLiteral("EXT"));
    const QCommandLineOption force(QStringLiteral("force"));
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({sheet, workbook, output, extension, force, help, version});
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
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
    if (parser.isSet(sheet) == parser.isSet(workbook))
        return usageError(QStringLiteral("choose one of --sheet and --workbook"));
    const JoinMode mode = parser.isSet(sheet) ? JoinMode::OneSheet : JoinMode::Workbook;
    if (parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("no PATH given"));

    const QString outputFile = parser.value(output);
    std::optional<OutputFormat> format;
    if (parser.isSet(output)) {
        format = formatFor(outputFile);
        if (!format)
            return usageError(
                QStringLiteral("unknown output format: %1 (use .ods, .xlsx, .xls or .csv)")
                    .arg(outputFile));
        if (mode == JoinMode::Workbook && format->filter == QString::fromUtf8(CsvFilterName))
            return usageError(
                QStringLiteral("a .csv file holds one sheet: use --sheet, or another format"));
        if (QFileInfo::exists(outputFile) && !parser.isSet(force))
            return usageError(
                QStringLiteral("%1 exists; add --force to replace it").arg(outputFile));
    }

    int failures = 0;
    const QStringList files =
        collectPaths(parser.positionalArguments(), parser.value(extension), failures);
    if (files.isEmpty()) {
        err() << "orrindale: no files to join.\n";
        return StepsFailed;
    }

    std::unique_ptr<Calc::Office> office = CreateOffice(OfficeKindFromEnvironment());
    try {
        office->connect(60000);
    } catch (const OrrindaleError& e) {
        err() << "orrindale: " << e.description() << "\n";
        return NoOffice;
    }

    ConsolePrompts prompts;
    ProgressPrinter printer;
    JoinDriver driver(*office, prompts);
    bool interrupted = false;
    OnExitSignal([&] {
        interrupted = true;
        driver.requestStop(); // ends after the office call under way, cleaning up
    });
    const JoinDriver::Result result =
        driver.run(files, mode, [&](const JoinProgress& p) { printer(p); }, {});
    failures += result.failedSteps;
    if (format) {
        // An unfinished join is not stored: the output would look complete.
        if (result.stopped || !result.document ||
            !storeResult(*result.document, outputFile, *format))
            ++failures;
        if (result.document) {
            try {
                result.document->close();
            } catch (const OrrindaleError&) {
            }
        }
    }
    err().flush();
    if (interrupted) {
        err() << "orrindale: interrupted; the join was not finished.\n";
        return StepsFailed;
    }
    return failures == 0 ? Success : StepsFailed;
}
