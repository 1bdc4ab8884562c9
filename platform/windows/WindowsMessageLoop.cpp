// The main loop on Windows: every waiting message first, then one frame per
// idle pass while the display is active and not minimised; otherwise it
// blocks in WaitMessage, so the scene stands still and the music goes on.
// Window thread only.
#include "app/MessageLoop.h"

#include "app/Globals.h"
#include "app/Scene.h"

#include <windows.h>

void MessageLoop()
{
    // Without a window nothing can be shown and no key can end the run.
    if (!TheDisplay.Window) return;
    MSG message;
    for (;;) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            // 0 is the quit message; -1 (a broken call) would repeat for ever.
            if (GetMessageA(&message, nullptr, 0, 0) <= 0) return;
            TranslateMessage(&message);
            DispatchMessageA(&message);
            continue;
        }
        if (!TheDisplay.Active || IsIconic(TheDisplay.Window)) {
            WaitMessage();
            continue;
        }
        DrawFrame();
        TheDisplay.Present();
    }
}
