#pragma once

#include "calc/Calc.h"
#include "office/OfficeProcess.h"

#include <memory>

// The one connection to LibreOffice for the life of the program: the office process
// and the UNO bridge to it, reached again when the office went away.
std::unique_ptr<Calc::Office> CreateOffice(OfficeKind kind);

// A private headless office for reading input files ahead of a join: a throwaway
// profile, never the user's own, whatever office holds the result. Its pipe is named
// orrindale_reader_<process id>_<number>.
std::unique_ptr<Calc::Office> MakeReaderOffice();

// Whether the office's program is installed here at all (a quick look, no start).
bool OfficeProgramInstalled();

// The window's start-up check, run away from the window: reaches the office, waiting
// as long as a slow first start takes. False only when the office is missing: no
// program, or one that cannot start or ends with an error. A wait given up (the
// program ends, or the office is very slow) is not "missing".
bool OfficeNotMissing(Calc::Office& office);
