#pragma once

#include <functional>

// Turns SIGINT, SIGTERM and SIGHUP into a call on the event loop, so a program
// asked to end still closes its documents, removes its temporary folder and ends
// its private office instead of leaving them behind.
void OnExitSignal(std::function<void()> handler);
