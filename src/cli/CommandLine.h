#pragma once

#include <QStringList>
#include <functional>
#include <memory>

class QTextStream;
namespace Calc {
class Office;
}

// Where the command line reads and writes: the process's own streams, or a test's.
struct Console {
    QTextStream& out;           // --help and --version
    QTextStream& err;           // progress, reports, messages
    QTextStream& in;            // the paths named by "-"
    bool errIsTerminal = false; // progress is then redrawn on one line
};

// Exit statuses of the command line.
enum CommandLineStatus { Success = 0, StepsFailed = 1, BadUsage = 2, OfficeUnreachable = 3 };

// Joins from the command line: the window's join engine, without a window. The
// office is reached only once the arguments have been checked. Returns the exit
// status: 0 every step succeeded, 1 some step failed, 2 bad usage, 3 the office could
// not be reached.
// readerOffice, when given, makes the private offices that read inputs ahead.
int RunCommandLine(const QStringList& arguments, Console& console, Calc::Office& office,
                   const std::function<std::unique_ptr<Calc::Office>()>& readerOffice = {});

// Whether the program was started for the command line: one of the arguments is one
// of Orrindale's own options. Qt's own options (-style, -platform, ...) open the window.
bool WantsCommandLine(const QStringList& arguments);
