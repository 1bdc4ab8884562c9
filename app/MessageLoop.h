// The main loop: events first, then one frame per idle pass while the
// display is active and not minimised; otherwise it sleeps until the next
// event.  The platform drives the passes.  Window thread only.
#pragma once

#include "platform/Platform.h"

// One pass: handles one waiting event, or draws and shows one frame.
LoopPass MessageLoopPass();

// Runs until the window has closed (at once when there is no window).
void MessageLoop();
