#pragma once

#include "join/Calc.h"
#include "office/OfficeProcess.h"

#include <memory>

// The one connection to LibreOffice for the life of the program: the office process
// and the UNO bridge to it, reached again when the office went away.
std::unique_ptr<Calc::Office> CreateOffice(OfficeKind kind);

// Whether the office's program is installed here at all (a quick look, no start).
bool OfficeProgramInstalled();
