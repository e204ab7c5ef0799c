#pragma once

#include <functional>

// The main window's pointer values: operations set them through a sink so the
// engine never touches a widget.
enum MousePointer : int {
    PointerDefault = 0,
    PointerBusy = 11, // the hourglass while an operation runs
    PointerHand = 99, // the custom hand over a button
};
using PointerSink = std::function<void(int)>;
