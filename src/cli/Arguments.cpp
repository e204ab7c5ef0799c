// The command line's arguments read into a join and checked before anything is
// joined: the usage, the options, and each usage error in its words.

#include "cli/Arguments.h"

#include "cli/InputFiles.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Printed whole by --help; the options it names must stay in step with OwnOptions below, which is
// what the parser actually knows.
const char* const Usage =
    "Usage: orrindale --sheet    [--keep-types] [--header-once] [--source-column]\n"
    "                            [--input-sheets WHICH] [--report FILE]\n"
    "                            [--output FILE [--force]] [--extension EXT] [--verbose]\n"
    "                            [--null] PATH...\n"
    "       orrindale --workbook [--keep-types] [--input-sheets WHICH] [--report FILE]\n"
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
    "  --input-sheets WHICH  the sheets of each file joined: last (--workbook's default),\n"
    "                     every (--sheet's default; a workbook makes a sheet of each, named\n"
    "                     after the file and the sheet), first, or NAME[,NAME...] (the\n"
    "                     sheets so named, letter case aside; a name holding a comma in\n"
    "                     double quotes, as CSV writes it). A CSV file is one sheet\n"
    "                     named after the file\n"
    "  --keep-types       cells keep their type, value and number format (numbers stay\n"
    "                     numbers, dates dates); formulas arrive as their values. Without\n"
    "                     it every cell arrives as a text cell showing what its input showed\n"
    "  --header-once      (--sheet) the first row of each sheet is its header: one header\n"
    "                     row at the top, each column under the column of the same header\n"
    "  --source-column    (--sheet) \"File\" and \"Sheet\" columns at the left of every row,\n"
    "                     naming where the row came from\n"
    "  --report FILE      write what became of every sheet of every file to FILE, as CSV\n"
    "                     (or JSON when FILE ends in .json): file, sheet, status (joined,\n"
    "                     not joined, not asked for), rows, result_sheet, result_rows,\n"
    "                     reason; written also when the join fails or is stopped\n"
    "  --output FILE      store the result as FILE (.ods, .xlsx, .xls, or .csv with --sheet)\n"
    "                     and close it; without it the result stays open in the office\n"
    "  --force            replace the output or report FILE when it exists\n"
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

// Orrindale's own options, each added to all as it is made, so that an option more is
// one line here. Any of them on the command line means a join without window.
struct OwnOptions {
    // It must stay the first member: members are built in declaration order, and each flag() or
    // valued() call below appends to it, which would touch an unbuilt list if it came later.
    QList<QCommandLineOption> all; // first: the options below add themselves to it

    // Each member keeps a copy of the option it appended to all; the parser is given all, and
    // isSet on these copies matches by the option's names.
    const QCommandLineOption sheet = flag({QStringLiteral("sheet")});
    const QCommandLineOption workbook = flag({QStringLiteral("workbook")});
    const QCommandLineOption output = valued(QStringLiteral("output"), QStringLiteral("FILE"));
    const QCommandLineOption extension = valued(QStringLiteral("extension"), QStringLiteral("EXT"));
    const QCommandLineOption force = flag({QStringLiteral("force")});
    const QCommandLineOption verbose = flag({QStringLiteral("verbose")});
    const QCommandLineOption help = flag({QStringLiteral("help")});
    const QCommandLineOption version = flag({QStringLiteral("version")});
    const QCommandLineOption keepTypes = flag({QStringLiteral("keep-types")});
    const QCommandLineOption headerOnce = flag({QStringLiteral("header-once")});
    const QCommandLineOption sourceColumn = flag({QStringLiteral("source-column")});
    // Both names give one option, so -0 and --null are the same; with single-dash words read as
    // long options, -null matches too.
    const QCommandLineOption nullSeparated = flag({QStringLiteral("0"), QStringLiteral("null")});
    const QCommandLineOption inputSheets =
        valued(QStringLiteral("input-sheets"), QStringLiteral("WHICH"));
    const QCommandLineOption report = valued(QStringLiteral("report"), QStringLiteral("FILE"));

private:
    // An option that takes no value; the member keeps the returned copy.
    QCommandLineOption flag(const QStringList& names) {
        all.append(QCommandLineOption(names));
        return all.last();
    }
    // An option with no description of its own (the Usage text gives it) and a value named
    // valueName, which the parser requires after it.
    QCommandLineOption valued(const QString& name, const QString& valueName) {
        all.append(QCommandLineOption(name, QString(), valueName));
        return all.last();
    }
};

// A parse that ends the program without a join (help, version or a usage error), with the status
// to exit with.
ParsedArguments Ended(int exitStatus) {
    return {.join = std::nullopt, .exitStatus = exitStatus};
}

// Why the parser refused the arguments. A file whose name starts with "-" reads as an
// option: say how to name it.
QString RefusedArguments(const QCommandLineParser& parser, const QStringList& arguments) {
    // Skips the program name. Example: an existing file "-notes.csv" gives the hint to write --
    // -notes.csv or ./-notes.csv instead of the parser's unknown-option text; a lone "-" is left
    // out by the size check.
    for (const QString& argument : arguments.mid(1)) {
        if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1 &&
            QFileInfo::exists(argument))
            return QStringLiteral("%1 is taken for an option; to join the file of that name, "
                                  "put -- before it (-- %1) or write ./%1")
                .arg(argument);
    }
    // No argument names an existing file, so the parser's own message stands.
    return parser.errorText();
}

// Why the report cannot be written to path, said before the join; "" when it can.
QString ReportFileProblem(const QString& path, const QString& output, bool force) {
    // The checks run in order and the first one found is said, so a folder is reported as a folder
    // even with --force.
    const QFileInfo target(path);
    if (target.isDir())
        return QStringLiteral("%1 is a folder; --report names the file to write the report in")
            .arg(path);
    // Compared through FileIdentity rather than as text.
    if (!output.isEmpty() && FileIdentity(path).sameAs(FileIdentity(output)))
        return QStringLiteral("the report %1 is also the output; choose another report file")
            .arg(path);
    // A dangling symbolic link counts as existing too: QFileInfo::exists follows the link and says
    // false, while isSymLink still says true.
    if ((target.exists() || target.isSymLink()) && !force)
        return QStringLiteral("%1 exists; add --force to replace it").arg(path);
    // A FIFO or a device is not replaced by a file.
    if (target.exists() && !target.isFile())
        return QStringLiteral("%1 is not a regular file; --report names the file to write the "
                              "report in")
            .arg(path);
    // The folder holding the file, resolved against the working folder for a relative path, so a
    // bare name such as report.csv checks the working folder.
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        return QStringLiteral("the folder %1 for the report does not exist").arg(folder);
    if (!QFileInfo(folder).isWritable())
        return QStringLiteral("the folder %1 for the report cannot be written").arg(folder);
    return {};
}

// The first thing wrong with the options parsed, in the usage error's words; "" when
// nothing is. sheetsRead: --input-sheets, when given, was understood.
QString OptionsProblem(const QCommandLineParser& parser, const OwnOptions& own, bool sheetsRead,
                       bool headlessOffice) {
    // Equal means both set or neither: exactly one mode is required, so a bare list of paths is
    // refused too.
    if (parser.isSet(own.sheet) == parser.isSet(own.workbook))
        return QStringLiteral("choose one of --sheet and --workbook");
    // A misspelt office must not send the join to whatever office listens on the
    // desktop's pipe.
    const QString officeKind = qEnvironmentVariable("ORRINDALE_OFFICE");
    // Unset or empty counts as desktop; any other value is refused before an office is reached.
    if (!officeKind.isEmpty() && officeKind != QStringLiteral("desktop") &&
        officeKind != QStringLiteral("headless"))
        return QStringLiteral("ORRINDALE_OFFICE is \"%1\"; it must be \"desktop\" or "
                              "\"headless\" (or unset, for desktop)")
            .arg(officeKind);
    // With --workbook these two are refused rather than ignored; names()[0] is each option's only
    // name.
    for (const QCommandLineOption& oneSheetOnly : {own.headerOnce, own.sourceColumn}) {
        if (parser.isSet(own.workbook) && parser.isSet(oneSheetOnly))
            return QStringLiteral("--%1 works with --sheet only").arg(oneSheetOnly.names()[0]);
    }
    // Each of these takes one value: the parser keeps every occurrence and value() would quietly
    // pick the last, so a repeat is refused.
    for (const QCommandLineOption& once :
         {own.output, own.extension, own.inputSheets, own.report}) {
        if (parser.values(once).size() > 1)
            return QStringLiteral("--%1 is given more than once").arg(once.names()[0]);
        // "--report --verbose" took the next option for the report's name.
        if (parser.isSet(once) && parser.value(once).startsWith(QLatin1String("--")))
            return QStringLiteral("--%1 takes a value, not the option %2")
                .arg(once.names()[0], parser.value(once));
    }
    // sheetsRead is false only when --input-sheets was given and could not be read; checked after
    // the loop, so a repeated or option-swallowing --input-sheets is reported as that instead.
    if (!sheetsRead)
        return QStringLiteral("--input-sheets takes last, first, every, or sheet names "
                              "separated by commas");
    // Help and version have already ended the parse, so a join needs at least one PATH ("-" counts
    // as one).
    if (parser.positionalArguments().isEmpty())
        return QStringLiteral("no PATH given");
    // --force alone changes nothing: it only lets --output or --report replace a file.
    if (parser.isSet(own.force) && !parser.isSet(own.output) && !parser.isSet(own.report))
        return QStringLiteral("--force replaces the output file: add --output FILE");
    if (parser.isSet(own.report)) {
        const QString problem = ReportFileProblem(
            parser.value(own.report), parser.value(own.output), parser.isSet(own.force));
        if (!problem.isEmpty())
            return problem;
    }
    // Checked last among the option problems, so a headless run without --output still hears of
    // any earlier mistake first.
    if (!parser.isSet(own.output) && headlessOffice)
        return QStringLiteral("the headless office ends with the program, taking an unstored "
                              "result with it: add --output FILE");
    return {};
}

// Why the result cannot be stored as path (output: its kind, none when the extension
// names none), in the usage error's words; "" when it can, as far as its name says.
QString OutputProblem(const std::optional<OutputFile>& output, const QString& path, JoinMode mode) {
    if (!output)
        return QStringLiteral("unknown output format: %1 (use .ods, .xlsx, .xls or .csv)")
            .arg(path);
    // The format is checked before the file system, so a bad extension is reported as such even
    // when the path is an existing folder.
    if (mode == JoinMode::Workbook && output->holdsOneSheetOnly())
        return QStringLiteral("a .csv file holds one sheet: use --sheet, or another format");
    if (output->isFolder())
        return QStringLiteral("%1 is a folder; --output names the file to store the result in")
            .arg(path);
    // Whether an existing file may be replaced was settled by Named from the --force it was given.
    if (output->existsUnreplaceable())
        return QStringLiteral("%1 exists; add --force to replace it").arg(path);
    return {};
}

} // namespace

// Parses in stages, each ending with a status at its first failure: the parser's syntax, then help
// or version, then the option combinations, then the output file; only arguments that pass every
// stage become a CommandLineJoin.
ParsedArguments ParseArguments(const QStringList& arguments, Console& console,
                               bool headlessOffice) {
    const OwnOptions own;
    QCommandLineParser parser;
    parser.addOptions(own.all);
    // Words after one dash are long options, so -null means --null and -0 stays the one-letter
    // name; in Qt's default mode -force would read as the letters f, o, r, c and e.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    if (!parser.parse(arguments))
        return Ended(UsageError(console.err, RefusedArguments(parser, arguments)));
    // Help wins when both are given; both end before any other check, so they work whatever else
    // is on the line.
    if (parser.isSet(own.help) || parser.isSet(own.version)) {
        if (parser.isSet(own.help))
            console.out << Usage;
        else
            console.out << "orrindale " << ORRINDALE_VERSION << "\n";
        console.out.flush();
        return Ended(Success);
    }
    // Without --input-sheets this is a default InputSheets; only a given but unreadable value
    // leaves it empty.
    const std::optional<InputSheets> sheets =
        parser.isSet(own.inputSheets) ? InputSheets::parse(parser.value(own.inputSheets))
                                      : InputSheets{};
    // OptionsProblem refuses an empty sheets, so it holds a value from here on, as the *sheets
    // below needs.
    QString problem = OptionsProblem(parser, own, sheets.has_value(), headlessOffice);
    if (!problem.isEmpty())
        return Ended(UsageError(console.err, problem));

    // OptionsProblem made sure exactly one of --sheet and --workbook is set, so not --sheet means
    // --workbook.
    const JoinMode mode = parser.isSet(own.sheet) ? JoinMode::OneSheet : JoinMode::Workbook;
    std::optional<OutputFile> output;
    if (parser.isSet(own.output)) {
        output = OutputFile::Named(parser.value(own.output), parser.isSet(own.force));
        problem = OutputProblem(output, parser.value(own.output), mode);
        if (!problem.isEmpty())
            return Ended(UsageError(console.err, problem));
        // Said before the join, not after it: a missing folder is not made.
        problem = output->folderProblem();
        // Printed without the help hint UsageError adds, yet ending with the same BadUsage status.
        if (!problem.isEmpty()) {
            console.err << "orrindale: " << problem << "\n";
            console.err.flush();
            return Ended(BadUsage);
        }
    }
    // Without --output the limit is 0.
    const JoinOptions options{.keepTypes = parser.isSet(own.keepTypes),
                              .headerOnce = parser.isSet(own.headerOnce),
                              .sourceColumns = parser.isSet(own.sourceColumn),
                              // Excel's formats keep short sheet names: the join shortens them
                              // itself, and says which.
                              .sheetNameLimit = output ? output->sheetNameLimit() : 0,
                              .inputSheets = *sheets};
    // accountEverySheet is asked for only when a report will be written; extension is empty when
    // --extension was not given.
    return {.join =
                CommandLineJoin{.request = {.mode = mode,
                                            .options = options,
                                            .output = output,
                                            .accountEverySheet = parser.isSet(own.report)},
                                .pathArguments = parser.positionalArguments(),
                                .extension = parser.value(own.extension),
                                .reportFile = parser.isSet(own.report)
                                                  ? std::optional<QString>(parser.value(own.report))
                                                  : std::nullopt,
                                .verbose = parser.isSet(own.verbose),
                                .nullSeparated = parser.isSet(own.nullSeparated)}};
}

// The report is checked before the output, so a path named as both an input and the report is
// reported as the report clash.
QString InputNamedAsResult(const CommandLineJoin& join, const QStringList& named) {
    if (join.reportFile) {
        const FileIdentity report(*join.reportFile);
        for (const QString& input : named) {
            if (FileIdentity(input).sameAs(report))
                return QStringLiteral("the report %1 is also an input (%2); choose another "
                                      "report file")
                    .arg(*join.reportFile, input);
        }
    }
    if (join.request.output) {
        // Never store over an input, whatever path names it.
        const FileIdentity output(join.request.output->path());
        for (const QString& input : named) {
            if (FileIdentity(input).sameAs(output))
                return QStringLiteral("the output %1 is also an input (%2); choose another "
                                      "output file")
                    .arg(join.request.output->path(), input);
        }
    }
    return {};
}

// Writes to the given stream and flushes at once, then returns BadUsage so a caller can return it
// directly, as Ended(UsageError(...)) does.
int UsageError(QTextStream& err, const QString& message) {
    err << "orrindale: " << message << "\n"
        << "Try 'orrindale --help' for more information.\n";
    err.flush();
    return BadUsage;
}

// True as soon as any argument names one of Orrindale's own options, with or without a value after
// "="; plain paths and everything after "--" do not count.
bool WantsCommandLine(const QStringList& arguments) {
    // Built only for its option names.
    const OwnOptions own;
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QStringLiteral("--"))
            break;
        // Example: "--output=result.ods" becomes "output=result.ods", then "output" after the
        // section below; "-0" becomes "0".
        QString name = argument;
        if (name.startsWith(QStringLiteral("--")))
            name.remove(0, 2);
        else if (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        else
            continue;
        name = name.section(QLatin1Char('='), 0, 0);
        // An unknown option such as --foo matches nothing here and leaves the decision to the
        // other arguments.
        for (const QCommandLineOption& option : own.all) {
            if (option.names().contains(name))
                return true;
        }
    }
    // No argument names an own option: the window opens, even with paths given.
    return false;
}
