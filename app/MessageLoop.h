// The main loop: events first, then one frame per idle pass while the
// display is active and not minimised; otherwise it sleeps until the next
// event.  Window thread only.
#pragma once

// Runs until the window has closed.
void MessageLoop();
