#pragma once

#include "join/Calc.h"

#include <memory>

// Which office the program talks to, from the environment variable
// ORRINDALE_OFFICE: unset or "desktop" the user's own office (started visible when
// none runs); "headless" a private office without a display, with a throwaway
// profile, started by the program and ended with it.
enum class OfficeKind { Desktop, Headless };
OfficeKind OfficeKindFromEnvironment();

// The one connection to LibreOffice for the life of the program.
std::unique_ptr<Calc::Office> CreateOffice(OfficeKind kind);

// Ends, at once, every process whose command line holds marker (a private office
// that would not terminate, or one a test brings down as a crash would).
void KillProcessesWith(const QString& marker);

// Whether the office's program is installed here at all (a quick look, no start).
bool OfficeProgramInstalled();
