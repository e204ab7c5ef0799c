#pragma once

#include "calc/Calc.h"

// What the office's desktop holds: its windows (frames), those of them hidden and
// those showing the Start Center, and its components (documents and Start Centers). A
// piece of work that leaves nothing of its own in the office leaves these as they were.
struct DesktopContents {
    int frames = 0;
    int hiddenFrames = 0;
    int startCenters = 0;
    int components = 0;
    bool operator==(const DesktopContents&) const = default;
};

// The desktop of this LibreOffice as it stands; throws OrrindaleError when it cannot be
// asked.
DesktopContents ListDesktop(Calc::Office& office);
