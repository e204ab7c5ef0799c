#pragma once

#include "cli/Console.h"
#include "join/JoinTypes.h"

#include <QStringList>

namespace Calc {
class Office;
}

// Joins from the command line: the window's join engine, without a window. The
// office is reached only once the arguments have been checked. Returns the exit
// status: 0 every step succeeded, 1 some step failed, 2 bad usage, 3 the office could
// not be reached.
// readerOffice, when given, makes the private offices that read inputs ahead.
int RunCommandLine(const QStringList& arguments, Console& console, Calc::Office& office,
                   const OfficeFactory& readerOffice = {});
