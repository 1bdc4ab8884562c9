// The main loop.
#include "app/MessageLoop.h"

#include "app/Globals.h"
#include "app/Scene.h"

void MessageLoop()
{
    // Without a window nothing can be shown and no key can end the run.
    if (!TheDisplay.Window) return;
    for (;;) {
        VideoEvent event;
        if (TheDisplay.PollEvent(event)) {
            if (!TheDisplay.HandleEvent(event)) return;
            continue;
        }
        if (!TheDisplay.Active || TheDisplay.Minimized()) {
            TheDisplay.WaitEvent(); // the scene stands still; the music goes on
            continue;
        }
        DrawFrame();
        TheDisplay.Present();
    }
}
