#pragma once

#include <QStringList>

namespace Calc {
class Office;
}

// Joins from the command line: the window's join engine, without a window.
// Returns the exit status: 0 every step succeeded, 1 some step failed, 2 bad
// usage, 3 the office could not be reached.
int RunCommandLine(const QStringList& arguments);

// Whether the program was started for the command line: one of the arguments is one
// of Orrindale's own options. Qt's own options (-style, -platform, ...) open the window.
bool WantsCommandLine(const QStringList& arguments);
