#pragma once

#include "cli/Console.h"
#include "join/JoinTypes.h"

#include <QString>
#include <QStringList>
#include <optional>

class QTextStream;

// A join as the command line's arguments ask for it: the engine's request, and what
// the command line itself does around it.
struct CommandLineJoin {
    // All but the paths and the reader offices, which the inputs found decide.
    JoinRequest request;
    QStringList pathArguments;         // PATH...: files, folders, "-"
    QString extension;                 // --extension: the files a folder adds; "": all
    std::optional<QString> reportFile; // --report
    bool verbose = false;              // every failed step's report, not only the first
    bool nullSeparated = false;        // -0: the paths on standard input end in NUL
};

// What the arguments ask for: a join, or an end at once with an exit status (--help,
// --version, or a usage error said on the console).
struct ParsedArguments {
    std::optional<CommandLineJoin> join;
    int exitStatus = Success;
};

// Reads and checks the arguments (the program's name first), everything that can be
// checked before a file is looked for: the options, the environment, the output and
// the report file. headlessOffice: the office ends with the program, so an unstored
// result would go with it.
ParsedArguments ParseArguments(const QStringList& arguments, Console& console, bool headlessOffice);

// Why join's output or report is one of the inputs the arguments name themselves
// (named; a folder scan leaves them out), in the usage error's words; "" when neither is.
QString InputNamedAsResult(const CommandLineJoin& join, const QStringList& named);

// Says message as a usage error, with where to read more; returns BadUsage.
int UsageError(QTextStream& err, const QString& message);

// Whether the program was started for the command line: one of the arguments is one
// of Orrindale's own options. Qt's own options (-style, -platform, ...) open the window.
bool WantsCommandLine(const QStringList& arguments);
